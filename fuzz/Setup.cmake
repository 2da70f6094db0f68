# The fuzzing configuration (QUORVEL_FUZZ): clang only. Every library gets coverage feedback and
# both sanitizers; only the fuzz targets link libFuzzer's main (fuzz/CMakeLists.txt).
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "QUORVEL_FUZZ needs clang: -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
  -fno-sanitize-recover=undefined)
add_link_options(-fsanitize=address,undefined)

# qpdf 11.3's JSON.hh defines JSON_array, which holds a std::vector<JSON>, inside the still
# incomplete class JSON; in C++20 clang instantiates the constexpr vector destructor right there
# and stops (g++ does not). This build reads a copy of the header with that one struct defined
# after the class, as later qpdf releases have it; the layout is the same.
find_file(QUORVEL_QPDF_JSON_HEADER qpdf/JSON.hh HINTS ${QPDF_INCLUDE_DIRS})
if(QUORVEL_QPDF_JSON_HEADER)
  file(READ "${QUORVEL_QPDF_JSON_HEADER}" json_header)
  string(FIND "${json_header}" "    struct JSON_array: public JSON_value\n" array_begin)
  string(FIND "${json_header}" "    struct JSON_string: public JSON_value\n" array_end)
  string(FIND "${json_header}" "\n};\n" class_end REVERSE)
  if(array_begin GREATER 0 AND array_end GREATER array_begin AND class_end GREATER array_end)
    math(EXPR array_length "${array_end} - ${array_begin}")
    math(EXPR middle_length "${class_end} + 4 - ${array_end}")
    math(EXPR rest_begin "${class_end} + 4")
    string(SUBSTRING "${json_header}" 0 ${array_begin} head)
    string(SUBSTRING "${json_header}" ${array_begin} ${array_length} array_struct)
    string(SUBSTRING "${json_header}" ${array_end} ${middle_length} middle)
    string(SUBSTRING "${json_header}" ${rest_begin} -1 rest)
    string(REPLACE "struct JSON_array: public JSON_value" "struct JSON::JSON_array: public JSON::JSON_value"
      array_struct "${array_struct}")
    # Written through configure_file so that an unchanged copy keeps its time stamp.
    file(WRITE "${CMAKE_BINARY_DIR}/qpdf-compat/JSON.hh.in" "${head}    struct JSON_array;\n${middle}${array_struct}${rest}")
    configure_file("${CMAKE_BINARY_DIR}/qpdf-compat/JSON.hh.in" "${CMAKE_BINARY_DIR}/qpdf-compat/qpdf/JSON.hh" COPYONLY)
    include_directories(BEFORE SYSTEM "${CMAKE_BINARY_DIR}/qpdf-compat")
  endif()
endif()
