// A one-message channel between the rule thread and the waiting check: the receiver
// waits with an absolute deadline; a sender that ends without sending closes it; a send
// after the receiver has gone is dropped.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace quorvel::schematron {

template <class T>
struct ChannelState {
  std::mutex lock;
  std::condition_variable changed;
  std::optional<T> message;
  bool sender_gone = false;
  bool receiver_gone = false;
};

template <class T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<ChannelState<T>> state) : state_(std::move(state)) {}
  Sender(Sender&&) noexcept = default;
  Sender& operator=(Sender&&) noexcept = default;
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;
  ~Sender() { close(); }

  // False when nobody waits any more; the message is then dropped.
  bool send(T message) {
    if (!state_) return false;
    std::lock_guard<std::mutex> guard(state_->lock);
    if (state_->receiver_gone) return false;
    state_->message = std::move(message);
    state_->changed.notify_all();
    return true;
  }

 private:
  void close() {
    if (!state_) return;
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->sender_gone = true;
    state_->changed.notify_all();
  }
  std::shared_ptr<ChannelState<T>> state_;
};

enum class ReceiveStatus { received, timed_out, closed };

template <class T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<ChannelState<T>> state) : state_(std::move(state)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() {
    if (!state_) return;
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->receiver_gone = true;
    state_->message.reset();
  }

  ReceiveStatus receive_until(std::chrono::steady_clock::time_point deadline, T& out) {
    std::unique_lock<std::mutex> guard(state_->lock);
    bool ready = state_->changed.wait_until(guard, deadline, [this] {
      return state_->message.has_value() || state_->sender_gone;
    });
    if (state_->message) {
      out = std::move(*state_->message);
      state_->message.reset();
      return ReceiveStatus::received;
    }
    return ready ? ReceiveStatus::closed : ReceiveStatus::timed_out;
  }

 private:
  std::shared_ptr<ChannelState<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto state = std::make_shared<ChannelState<T>>();
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace quorvel::schematron
