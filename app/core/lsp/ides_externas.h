#pragma once

// The external code editors installed here and opening a project in one of them. Each known
// editor is looked for at its application path, then by its command name through "which"
// (2 s at most); every failed probe counts as "not found".

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct IdeExterna {
    QString id;   // "vscode", "cursor", "windsurf", "zed", "sublime"
    QString nome; // the name shown
    QString lancador;
    QStringList argumentosBase;
    bool aceitaJanelaEPosicao = false; // takes "--reuse-window" and "--goto"

    // Base arguments, "--reuse-window", the folder, then "--goto" and the file.
    QStringList argumentosPara(const std::optional<QString>& arquivo, const QString& pasta) const;
    // Starts the editor detached; throws ErroDeEstado when it cannot start.
    void abrir(const std::optional<QString>& arquivo, const QString& pasta) const;
};

namespace IdeExternas {

QCoro::Task<QList<IdeExterna>> detectar();
// The first place that gives a launcher: %NAME% replaced from the environment, a command
// name looked up with "which", an absolute path that is a regular file.
QCoro::Task<std::optional<QString>> resolverParaTeste(QStringList lugares);
QCoro::Task<std::optional<QString>> noPathParaTeste(QString comando);

} // namespace IdeExternas
