# The record editors that the main menu calls (editors.h).
target_sources(zep_cfg PRIVATE
  badboyz_editor.cpp
  browser.cpp
  contest.cpp
  current_file.cpp
  editor_file.cpp
  editor_input.cpp
  gangster_editor.cpp
  hacker_sites.cpp
  igm_manager.cpp
  league_sites.cpp
  magazine_stand.cpp
  scrambled_words.cpp
  trivia.cpp
)

zep_test(cfg_editors_test
  badboyz_editor_test.cpp
  browser_test.cpp
  editor_file_test.cpp
  contest_magazine_test.cpp
  gangster_editor_test.cpp
  hacker_sites_test.cpp
  igm_manager_test.cpp
  league_sites_test.cpp
  word_trivia_test.cpp
  LIBS zep_cfg zep_fault_fs)
if(TARGET cfg_editors_test)
  target_compile_definitions(cfg_editors_test PRIVATE ZEP_CFG_OVERLAY="${CMAKE_CURRENT_SOURCE_DIR}/data/zepcfg.ovr")
endif()

if(TARGET zep_e2e)
  zep_test(cfg_editors_e2e_test editors_e2e_test.cpp LIBS zep_e2e)
  if(TARGET cfg_editors_e2e_test)
    add_dependencies(cfg_editors_e2e_test zepcfg)
  endif()
endif()
