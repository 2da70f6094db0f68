// The quorvel program's entry: prepare the process, hand the arguments to the worker,
// end with its exit code. A defect on this thread ends the process with 101.
#include <exception>
#include <string_view>

#include "platform/base/panic.hpp"
#include "process.hpp"

int main(int argc, char** argv) {
  using namespace quorvel::app;
  try {
    prepare_process();
    exit_process(check_on_worker(collect_arguments(argc, argv)));
  } catch (const quorvel::Panic&) {
    exit_process(101);
  } catch (const std::exception& error) {
    report_foreign_defect(error.what());
    exit_process(101);
  } catch (...) {
    report_foreign_defect({});
    exit_process(101);
  }
}
