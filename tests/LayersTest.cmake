# Each row: a layer and a header of a layer above it (or beside it) that its
# include folder must not offer. A row fails if the header is found.
set(rows
  "vantile_platform|platform/qt/MainThread.h"
  "vantile_emulation|platform/qt/MainThread.h"
  "vantile_emulation|theme/AppTheme.h"
  "vantile_theme|sessions/PTYSession.h"
  "vantile_sessions|model/AppState.h"
  "vantile_model|input/TerminalFocusRouter.h"
  "vantile_widgets|input/TerminalInputView.h"
  "vantile_widgets|sidebars/RightSidebarView.h"
  "vantile_input|output/TerminalOutputView.h"
  "vantile_output|grid/TerminalGridView.h"
  "vantile_sidebars|grid/TerminalGridView.h"
  "vantile_onboarding|settings/SettingsView.h"
  "vantile_onboarding|app/MainWindow.h"
  "vantile_settings|app/MainWindow.h"
  "vantile_grid|app/MainWindow.h")
set(failed "")
foreach(row IN LISTS rows)
  string(REPLACE "|" ";" parts "${row}")
  list(GET parts 0 layer)
  list(GET parts 1 header)
  set(source "${BUILD_DIR}/layers-test-${layer}.cpp")
  file(WRITE "${source}" "#include \"${header}\"\n")
  execute_process(COMMAND ${COMPILER} -std=c++20 -fsyntax-only -I${BUILD_DIR}/layers/${layer} ${source}
                  RESULT_VARIABLE result ERROR_VARIABLE err)
  if(NOT err MATCHES "${header}: No such file")
    list(APPEND failed "${layer} sees ${header}")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "upward includes compile: ${failed}")
endif()
