#include "core/terminal/seguranca_coding.h"

#include <QRegularExpression>
#include <QSet>

using namespace Qt::StringLiterals;

namespace seguranca_coding {

namespace {

// An argument as the shell would hand a folder to the tool: its quotes gone, a glob over a
// folder's entries ("/*", "/usr/*") read as the folder, trailing slashes dropped ("/home/",
// "//" are "/home" and "/").
QString pastaDoArgumento(QString palavra) {
    palavra.remove(u'\'');
    palavra.remove(u'"');
    if (!palavra.startsWith(u'/')) return palavra;
    for (bool mudou = true; mudou;) {
        mudou = false;
        if (palavra.endsWith(u"/*"_s)) {
            palavra.chop(1);
            mudou = true;
        }
        while (palavra.size() > 1 && palavra.endsWith(u'/')) {
            palavra.chop(1);
            mudou = true;
        }
    }
    return palavra;
}

} // namespace

std::optional<QString> varreduraDoDiscoInteiro(const QString& comando) {
    static const QRegularExpression busca(QStringLiteral(R"(\b(find|grep|rg|ag|du|ls|fd)\b)"),
                                          QRegularExpression::CaseInsensitiveOption);
    // Folder names are case-sensitive: "/HOME" is not the root's "/home". Wider than a plain
    // match of the command line: each argument is normalised first (quotes, trailing slashes,
    // globs over a root folder), so "find '/' …", "find /home/ …" and "du -sh /usr/*" count.
    static const QSet<QString> raizes{u"/"_s,      u"/usr"_s,   u"/var"_s,  u"/etc"_s, u"/opt"_s,
                                      u"/home"_s,  u"/root"_s,  u"/proc"_s, u"/sys"_s, u"/mnt"_s,
                                      u"/media"_s, u"/Users"_s, u"C:"_s,    u"C:\\"_s};
    static const QRegularExpression espacos(u"\\s+"_s);
    const QString t = comando.trimmed();
    if (!busca.match(t).hasMatch()) return std::nullopt;
    bool daRaiz = false;
    for (const QString& palavra : t.split(espacos, Qt::SkipEmptyParts))
        daRaiz = daRaiz || raizes.contains(pastaDoArgumento(palavra));
    if (!daRaiz) return std::nullopt;
    return QStringLiteral(
        "Este comando varre o disco inteiro a partir da raiz. Numa máquina com trabalho rodando "
        "isso leva minutos e prende a conversa. Diga em qual pasta procurar — normalmente a do "
        "projeto — e rode de novo.");
}

} // namespace seguranca_coding
