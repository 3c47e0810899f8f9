/*
 * Holds the shared do-nothing environment, built on the first standard() call.
 */
#include "engine/base/FileEnv.h"

namespace tarvex {

FileEnv& FileEnv::standard() {
  static FileEnv env;
  return env;
}

}  // namespace tarvex
