# The record editors that the main menu calls (editors.h). A real editor
# replaces its stub in editor_stubs.cpp.
target_sources(zep_cfg PRIVATE editor_stubs.cpp)
