# Runs one fuzzer for ctest: cmake -D FUZZER=<program> -D SEEDS=<folder> -D DICTIONARY=<file>
#                                   -D WORK=<scratch folder> -P run-fuzzer.cmake
#
# libFuzzer adds the inputs it finds to the corpus folder it is given, so it gets a fresh
# copy of the seeds: the source tree stays clean and every run starts from the same corpus.
# A fixed seed and a fixed number of runs make the run repeatable; the time cap keeps a
# slow machine from stalling the suite. Leaks are not looked for: GNUstep's property-list
# reader loses its parser (under 1 KB) each time it raises on a malformed list, with nothing
# of its own named on the stack; the sanitizer suite looks for leaks of ours. An allocation
# beyond reason answers null, as it does outside the sanitizer: GNUstep's reader asks for
# such amounts on some malformed lists, and raises when it gets null. The fast unwinder
# serves: stacks matter only for a finding.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus)
file(COPY ${SEEDS}/ DESTINATION ${WORK}/corpus)

execute_process(
    COMMAND ${CMAKE_COMMAND} -E env
            ASAN_OPTIONS=allocator_may_return_null=1:fast_unwind_on_malloc=1:abort_on_error=1:detect_leaks=0
            ${FUZZER} -seed=1 -runs=20000 -max_total_time=20 -detect_leaks=0 -rss_limit_mb=0
            -dict=${DICTIONARY}
            -artifact_prefix=${WORK}/ ${WORK}/corpus
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${FUZZER} failed (${result}); the input that did it is kept in ${WORK}")
endif()
