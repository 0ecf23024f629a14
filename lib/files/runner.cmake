# The child-program runner: starting programs, batch files and the command
# processor, with redirections and a private environment.
add_library(zep_runner STATIC runner.cpp)
target_link_libraries(zep_runner PUBLIC zep_files)

zep_test(runner_test runner_test.cpp LIBS zep_runner)
