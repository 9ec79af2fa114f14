/*
 * Collects the run configurations a project folder declares in its .lumora/run.json and its VS
 * Code tasks and launch files. Each reader takes its file through one tolerant JSON loader, turns
 * the entries into shell command lines and appends them to a shared list. Arguments and program
 * paths are single-quoted on the way. The discovery step then filters that list, removes
 * duplicates and caps it, so the readers may append incomplete entries.
 */
#include "core/ferramentas/configuracoes_execucao.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

// A member's text form, trimmed; absent counts as the empty text.
QString textoDe(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v ? json::formaDeTexto(*v).trimmed() : QString();
}

// The items of a member that is a list; a member of another kind counts as none.
const Json* listaDe(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v && v->is_array() ? v : nullptr;
}

// Quotes each item separately before joining: ["-v", "a b"] becomes '-v' 'a b', so the space
// inside an item does not split it.
QString argumentosDe(const Json& objeto) {
    QStringList partes;
    if (const Json* args = listaDe(objeto, "args"))
        for (const Json& a : *args)
            partes << ConfiguracoesExecucaoProjeto::literalParaTeste(json::formaDeTexto(a));
    return partes.join(u' ');
}

} // namespace

QCoro::Task<QList<ConfiguracaoExecucaoProjeto>> ConfiguracoesExecucaoProjeto::descobrir(QString pasta) {
    // The reading order is a priority: on a duplicate, or once kMaximo is reached, earlier files
    // win.
    QList<ConfiguracaoExecucaoProjeto> lidas;
    _lerLumora(pasta, lidas);
    _lerTasksVsCode(pasta, lidas);
    _lerLaunchVsCode(pasta, lidas);
    QList<ConfiguracaoExecucaoProjeto> mantidas;
    QSet<std::pair<QString, QString>> vistas;
    for (const ConfiguracaoExecucaoProjeto& c : std::as_const(lidas)) {
        if (mantidas.size() >= kMaximo) break;
        if (c.name.trimmed().isEmpty() || c.command.trimmed().isEmpty() || c.command.size() > kMaiorComando ||
            c.command.contains(QChar(u'\0')))
            continue;
        // Only name and command identify an entry. The same name with another command stays; a
        // repeat with a different debug command is dropped.
        const std::pair<QString, QString> chave{c.name, c.command};
        if (vistas.contains(chave)) continue;
        vistas.insert(chave);
        mantidas << c;
    }
    co_return mantidas;
}

std::optional<Json> ConfiguracoesExecucaoProjeto::jsonParaTeste(const QString& caminho) {
    const QFileInfo info(caminho);
    if (!info.isFile() || info.size() > kMaiorArquivo) return std::nullopt;
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    // Asks for one byte over the limit, so a file that grew after the size check is still refused.
    const QByteArray bytes = f.read(kMaiorArquivo + 1);
    if (bytes.size() > kMaiorArquivo) return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString texto = utf8.decode(bytes);
    // The error flag is meaningful only once the decoded data has been converted to a QString, as
    // above.
    if (utf8.hasError()) return std::nullopt;
    std::optional<Json> objeto = json::tentarLer(semComentariosParaTeste(texto));
    if (!objeto || !objeto->is_object()) return std::nullopt;
    return objeto;
}

QString ConfiguracoesExecucaoProjeto::semComentariosParaTeste(const QString& texto) {
    QString saida;
    saida.reserve(texto.size());
    bool emLinha = false, emBloco = false, emTexto = false, escapado = false;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        const QChar proximo = i + 1 < texto.size() ? texto.at(i + 1) : QChar();
        if (emLinha) {
            if (c == u'\n') {
                emLinha = false;
                saida += c;
            }
            continue;
        }
        if (emBloco) {
            if (c == u'*' && proximo == u'/') {
                emBloco = false;
                ++i;
            }
            continue;
        }
        if (!emTexto && c == u'/' && proximo == u'/') {
            emLinha = true;
            ++i;
            continue;
        }
        if (!emTexto && c == u'/' && proximo == u'*') {
            emBloco = true;
            ++i;
            continue;
        }
        saida += c;
        if (!emTexto) {
            // The escape test comes before the quote test: in "a\"b" the middle quote does not end
            // the string, while in "a\\" the last one does.
            if (c == u'"') emTexto = true;
        } else if (escapado) {
            escapado = false;
        } else if (c == u'\\') {
            escapado = true;
        } else if (c == u'"') {
            emTexto = false;
        }
    }
    // Runs after the comments are gone, so a comma separated from its bracket by a comment also
    // matches.
    static const QRegularExpression virgulaFinal(u",\\s*([}\\]])"_s);
    saida.replace(virgulaFinal, u"\\1"_s);
    return saida;
}

// Inside single quotes a POSIX shell has no escape, so each quote closes the text, adds a
// double-quoted quote and reopens it: it's becomes 'it'"'"'s'.
QString ConfiguracoesExecucaoProjeto::literalParaTeste(const QString& texto) {
    QString t = texto;
    t.replace(u"'"_s, u"'\"'\"'"_s);
    return u"'"_s + t + u"'"_s;
}

// Returns the run command and the debug command; p and a must arrive already quoted, t in lower
// case. An empty first half means the type is not supported, an empty second half that there is no
// debug command.
std::pair<QString, QString> ConfiguracoesExecucaoProjeto::comandosLaunchParaTeste(const QString& p,
                                                                                  const QString& a,
                                                                                  const QString& r,
                                                                                  const QString& t) {
    const QString s = a.isEmpty() ? QString() : u" "_s + a;
    // An explicit runtime wins over the type and yields no debug command. One holding a ${
    // variable is ignored, and the type decides.
    if (!r.isEmpty() && !r.contains(u"${"_s)) return {literalParaTeste(r) + u" "_s + p + s, QString()};
    if (t == u"node"_s || t == u"pwa-node"_s) return {u"node "_s + p + s, u"node inspect "_s + p + s};
    if (t == u"python"_s || t == u"debugpy"_s) return {u"python "_s + p + s, u"python -m pdb "_s + p + s};
    // Must precede the general dart case, which would otherwise take this entry too. It tests with
    // contains because p carries quotes.
    if (t == u"dart"_s && p.contains(u"lib/main.dart"_s))
        return {u"flutter run -t "_s + p + s, u"flutter run --debug -t "_s + p + s};
    if (t == u"dart"_s) return {u"dart run "_s + p + s, u"dart --enable-vm-service run "_s + p + s};
    if (t == u"go"_s) return {u"go run "_s + p + s, QString(u"dlv debug "_s + p + u" -- "_s + a).trimmed()};
    return {};
}

void ConfiguracoesExecucaoProjeto::_lerLumora(const QString& pasta, QList<ConfiguracaoExecucaoProjeto>& lista) {
    const auto objeto = jsonParaTeste(pasta + u"/.lumora/run.json"_s);
    if (!objeto) return;
    const Json* configuracoes = listaDe(*objeto, "configurations");
    if (!configuracoes) return;
    for (const Json& c : *configuracoes) {
        if (!c.is_object()) continue;
        lista << ConfiguracaoExecucaoProjeto{textoDe(c, "name"), textoDe(c, "command"), textoDe(c, "debugCommand"),
                                             u".lumora/run.json"_s};
    }
}

void ConfiguracoesExecucaoProjeto::_lerTasksVsCode(const QString& pasta, QList<ConfiguracaoExecucaoProjeto>& lista) {
    const auto objeto = jsonParaTeste(pasta + u"/.vscode/tasks.json"_s);
    if (!objeto) return;
    const Json* tarefas = listaDe(*objeto, "tasks");
    if (!tarefas) return;
    for (const Json& t : *tarefas) {
        if (!t.is_object()) continue;
        const QString comando = textoDe(t, "command");
        if (comando.isEmpty()) continue;
        QString rotulo = textoDe(t, "label");
        // The fallback depends on the member's presence, not its text: a label that is present but
        // blank stays blank, and descobrir drops the entry.
        if (!json::campo(t, "label")) rotulo = json::campo(t, "name") ? textoDe(t, "name") : comando;
        const QString argumentos = argumentosDe(t);
        // The command is added as written, so it may hold several words; only the arguments are
        // quoted.
        lista << ConfiguracaoExecucaoProjeto{rotulo, argumentos.isEmpty() ? comando : comando + u" "_s + argumentos,
                                             QString(), u".vscode/tasks.json"_s};
    }
}

void ConfiguracoesExecucaoProjeto::_lerLaunchVsCode(const QString& pasta, QList<ConfiguracaoExecucaoProjeto>& lista) {
    const auto objeto = jsonParaTeste(pasta + u"/.vscode/launch.json"_s);
    if (!objeto) return;
    const Json* configuracoes = listaDe(*objeto, "configurations");
    if (!configuracoes) return;
    for (const Json& c : *configuracoes) {
        if (!c.is_object()) continue;
        // A missing request counts as launch; other kinds, such as attach, are skipped.
        if (json::campo(c, "request") && textoDe(c, "request") != u"launch"_s) continue;
        const QString programa = textoDe(c, "program");
        // Variables such as ${file} are not expanded here, and quoting would pass them on
        // literally.
        if (programa.isEmpty() || programa.contains(u"${"_s)) continue;
        const auto [comando, depurar] =
            comandosLaunchParaTeste(literalParaTeste(programa), argumentosDe(c),
                                    textoDe(c, "runtimeExecutable"), textoDe(c, "type").toLower());
        if (comando.isEmpty()) continue;
        const QString nome = json::campo(c, "name") ? textoDe(c, "name") : programa;
        lista << ConfiguracaoExecucaoProjeto{nome, comando, depurar, u".vscode/launch.json"_s};
    }
}
