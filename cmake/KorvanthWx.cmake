# Two interface targets for the GUI toolkit:
#   korvanth_wx_gui  - the windowed toolkit (GTK) with GL canvas, XRC, HTML, networking/IPC
#   korvanth_wx_base - the non-GUI part only (event loop, timers, IPC, files), for Mabrel
function(_korvanth_wx_target target)
  add_library(${target} INTERFACE)
  target_include_directories(${target} SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(${target} INTERFACE ${wxWidgets_DEFINITIONS})
  target_compile_options(${target} INTERFACE ${wxWidgets_CXX_FLAGS})
  target_link_libraries(${target} INTERFACE ${wxWidgets_LIBRARIES})
endfunction()

find_package(wxWidgets 3.2 REQUIRED COMPONENTS gl xrc html adv xml core net base)
_korvanth_wx_target(korvanth_wx_gui)

unset(wxWidgets_LIBRARIES)
unset(wxWidgets_INCLUDE_DIRS)
unset(wxWidgets_DEFINITIONS)
unset(wxWidgets_CXX_FLAGS)
find_package(wxWidgets 3.2 REQUIRED COMPONENTS net xml base)
_korvanth_wx_target(korvanth_wx_base)
