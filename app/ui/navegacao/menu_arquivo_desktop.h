#pragma once

// The desktop menu of a file shown in a conversation or a panel: open it with the default
// application, save a copy, copy it to the clipboard, show it in its folder. Every step
// after a wait goes on only while the screen is there and the local account is the same;
// any failure shows one notice. A file whose type can run programs is opened only after
// the person confirms it.

#include <QCoro/QCoroTask>
#include <QPoint>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QWidget;

namespace menu_arquivo_desktop {

// What a menu can change from the system's own services (tests replace them).
struct OpcoesDoMenuArquivo {
    // The owner says the file is still the one shown; false stops the action.
    std::function<bool()> aindaValido;
    // The identity that must stay the same; by default (local-account generation, owner key).
    std::function<QVariant()> identidadeAtual;
    std::function<QCoro::Task<std::optional<QString>>(QWidget*, QString)> escolherOndeSalvar;
    std::function<bool(QString)> abrirNoSistema;
    std::function<bool(QString)> copiarArquivo;
    std::function<bool(QString)> mostrarNaPasta;
    // Asked before a file that can run programs is opened.
    std::function<QCoro::Task<bool>(QWidget*, QString)> confirmarExecutavel;
};

// The last name of `exibicao` (backslashes read as slashes), trimmed; "arquivo" for an
// empty name, "." or "..".
QString nomeSugerido(const QString& exibicao);

// Opens the menu at `global`; `materializar` gives the file's local path (none when it
// cannot). Completes when the chosen action has finished.
QCoro::Task<> menuArquivoDesktop(QWidget* contexto, QPoint global, QString nome,
                                 std::function<QCoro::Task<std::optional<QString>>()> materializar,
                                 OpcoesDoMenuArquivo opcoes);

} // namespace menu_arquivo_desktop
