#include "app/worker_thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

namespace quorble::app {

void enter_background_thread(std::string_view name, int nice_value) {
  const std::string short_name(name.substr(0, 15));
  (void)pthread_setname_np(pthread_self(), short_name.c_str());
  // On Linux the nice value belongs to the thread, so only this one drops.
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice_value);
}

}  // namespace quorble::app
