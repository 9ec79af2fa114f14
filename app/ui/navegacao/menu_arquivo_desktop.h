#pragma once

// The desktop file menu of a file shown in the app (a document chip, a media card): open it
// with the system, save a copy elsewhere, copy the file to the clipboard or show it in the
// file manager. Each action runs only while the same local account is signed in; a
// failure shows "Não foi possível concluir esta ação. Tente de novo.". A file whose type can
// run programs opens only after the person confirms it.

#include "core/app_state/servicos.h"

#include <QCoro/QCoroTask>
#include <QPoint>
#include <QString>
#include <functional>

class QMenu;
class QWidget;

namespace menu_arquivo_desktop {

using Caminho = std::function<QCoro::Task<QString>()>;

// Shows the menu at `naTela` (screen coordinates), titled `nome`; answers the menu, which
// deletes itself when closed. `store` tells which local account is signed in.
QMenu* menuArquivoDesktop(QWidget* contexto, QPoint naTela, QString nome, Caminho caminho,
                          const Store& store = servicos::store());
// The default name of the saved copy: the display name's base name, else "arquivo".
QString nomeParaSalvar(const QString& nome);

} // namespace menu_arquivo_desktop
