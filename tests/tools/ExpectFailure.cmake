# Runs TOOL with ARGS (separated by "|") and passes only when it fails with an error that
# matches MESSAGE: a failure with some other cause, or a success, does not count.
string(REPLACE "|" ";" args "${ARGS}")
execute_process(COMMAND "${TOOL}" ${args} RESULT_VARIABLE result OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(result EQUAL 0)
  message(FATAL_ERROR "succeeded where it should fail; printed:\n${out}")
endif()
if(NOT err MATCHES "${MESSAGE}")
  message(FATAL_ERROR "failed (${result}) without the expected error \"${MESSAGE}\":\n${err}")
endif()
