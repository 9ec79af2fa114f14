#pragma once

// The "Abrir com" menu of a local file: the application's own preview ("Navegador do
// Lumora", unless the caller is that preview), the desktop's default application ("Navegador
// padrão"), for a page every installed browser (through the preview server), "Abrir pasta"
// and "Copiar caminho".

#include <QString>
#include <QUrl>
#include <optional>

class QMenu;
class QWidget;

namespace abrir_com {

// Shows the menu for a "file" address and its path at the pointer. A file that does not
// exist gets the notice "O arquivo não existe ainda" and no menu; answers whether the
// menu was shown. `permitirLumora` false leaves the application's own preview out.
bool mostrarAbrirCom(QWidget* contexto, const QUrl& uri, const QString& caminho,
                     const std::optional<QString>& raizProjeto = std::nullopt, bool permitirLumora = true);

// The menu now shown, for tests.
QMenu* menuAberto();

} // namespace abrir_com
