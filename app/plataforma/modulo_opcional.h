#pragma once

// Code whose libraries only one screen needs lives in modules beside the App library (the
// file "libLumora<nome>.so" in the App library's own folder): Poppler for drawing PDF pages,
// Qt Multimedia (with the sound server and the codecs it brings) for playing and recording,
// Qt WebEngine for the in-app preview page's embedded web view, Qt QML's JavaScript engine
// for formulas and code colours.
// The loader maps them on first use, so a start never pays for them.

#include <QString>
#include <QtGlobal>

namespace modulo_opcional {

// The address of `simbolo` in module `nome`, which is loaded at the first call and kept for
// the program's life; null, with the reason in the debug log, when the module or its symbol
// cannot be found. Safe from any thread.
QFunctionPointer resolver(const QString& nome, const char* simbolo);

// The module's file: the App library's folder, "libLumora", `nome`, ".so".
QString caminhoDe(const QString& nome);

// Whether module `nome` is mapped into the program right now (whatever mapped it).
bool carregado(const QString& nome);

} // namespace modulo_opcional
