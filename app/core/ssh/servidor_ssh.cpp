#include "core/ssh/servidor_ssh.h"

IdentidadeDoServidorMudou::IdentidadeDoServidorMudou(const QString& host, int porta, const QString& tipo,
                                                     const QString& guardada, const QString& nova)
    : std::runtime_error(QString(QStringLiteral("a identidade de ") + host + u':' + QString::number(porta) +
                                 QStringLiteral(" mudou (") + tipo + QStringLiteral(": ") + guardada +
                                 QStringLiteral(" -> ") + nova + u')')
                             .toStdString()),
      host(host), porta(porta) {}
