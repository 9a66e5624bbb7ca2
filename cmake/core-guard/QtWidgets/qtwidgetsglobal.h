// Found before Qt's own header only when the widget-free core is compiled.
#error "The core library is widget-free: QtWidgets headers belong to the layers above it (see ARCHITECTURE.md)."
