#include "core/terminal/seguranca_coding.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace seguranca_coding {

std::optional<QString> varreduraDoDiscoInteiro(const QString& comando) {
    static const QRegularExpression busca(QStringLiteral(R"(\b(find|grep|rg|ag|du|ls|fd)\b)"),
                                          QRegularExpression::CaseInsensitiveOption);
    // Folder names are case-sensitive: "/HOME" is not the root's "/home".
    static const QRegularExpression raiz(
        QStringLiteral(
            R"((?:^|\s)(?:/|/usr|/var|/etc|/opt|/home|/root|/proc|/sys|/mnt|/media|/Users|C:\\?)(?=\s|$))"));
    const QString t = comando.trimmed();
    if (!busca.match(t).hasMatch() || !raiz.match(t).hasMatch()) return std::nullopt;
    return QStringLiteral(
        "Este comando varre o disco inteiro a partir da raiz. Numa máquina com trabalho rodando "
        "isso leva minutos e prende a conversa. Diga em qual pasta procurar — normalmente a do "
        "projeto — e rode de novo.");
}

} // namespace seguranca_coding
