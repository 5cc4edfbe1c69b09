# Run at every build (cmake -P): writes OUTPUT with the git revision of
# SOURCE_DIR, touching it only when the revision changed, so that only the
# one file that prints it is compiled again.
execute_process(
  COMMAND git describe --always --dirty --abbrev=12
  WORKING_DIRECTORY ${SOURCE_DIR}
  OUTPUT_VARIABLE _revision
  OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_QUIET
  RESULT_VARIABLE _status)
if(NOT _status EQUAL 0 OR _revision STREQUAL "")
  set(_revision "unknown")
endif()
set(_text "#pragma once\n#define VERDALO_GIT_REVISION \"${_revision}\"\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} _old)
else()
  set(_old "")
endif()
if(NOT _old STREQUAL _text)
  file(WRITE ${OUTPUT} "${_text}")
endif()
