# Runs one fuzzer for ctest: cmake -D FUZZER=<program> -D SEEDS=<folder> -D DICTIONARY=<file>
#                                   -D WORK=<scratch folder> -P run-fuzzer.cmake
#
# libFuzzer adds the inputs it finds to the corpus folder it is given, so it gets a fresh
# copy of the seeds: the source tree stays clean and every run starts from the same corpus.
# A fixed seed and a fixed number of runs make the run repeatable; the time cap keeps a
# slow machine from stalling the suite.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus)
file(COPY ${SEEDS}/ DESTINATION ${WORK}/corpus)

execute_process(
    COMMAND ${FUZZER} -seed=1 -runs=20000 -max_total_time=20 -dict=${DICTIONARY}
            -artifact_prefix=${WORK}/ ${WORK}/corpus
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${FUZZER} failed (${result}); the input that did it is kept in ${WORK}")
endif()
