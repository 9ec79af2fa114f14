# Runs one fuzz target as a test: a fresh working corpus (new inputs go there, never into the
# seeds kept in the source tree), a fixed seed and number of inputs, ten seconds per input (wall
# time: a hang, not a busy machine) and a memory cap. PROGRAMA, EXECUCOES, SEMENTES and PASTA
# come from the test's command line.
file(REMOVE_RECURSE ${PASTA})
file(MAKE_DIRECTORY ${PASTA}/novos)
set(ENV{ASAN_OPTIONS} "detect_leaks=1:detect_odr_violation=0:handle_sigill=1:allocator_may_return_null=1")
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(
  COMMAND ${PROGRAMA} -runs=${EXECUCOES} -seed=1 -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024
          -max_len=65536 -print_final_stats=1 -artifact_prefix=${PASTA}/ ${PASTA}/novos ${SEMENTES}
  WORKING_DIRECTORY ${PASTA}
  RESULT_VARIABLE resultado)
if(NOT resultado EQUAL 0)
  message(FATAL_ERROR "${PROGRAMA} failed (${resultado}); the input is in ${PASTA}")
endif()
