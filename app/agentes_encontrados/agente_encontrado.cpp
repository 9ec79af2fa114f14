/*
 * Turns the text of agent and configuration files into the values a found agent carries, and a
 * found agent into a profile ready to save. The functions in `descoberta` take file text and give
 * back ids, checked names, tool lists and server names; the record's own methods then read the
 * sources stored in it. Nothing is kept between calls except compiled patterns, so a result
 * depends on its input alone. Tool and server names pass through one shared filter before they are
 * returned.
 */
#include "agentes_encontrados/agente_encontrado.h"

#include "core/base/json.h"
#include "core/texto/redator.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// One leading and one trailing quote (double or single) taken off.
QString semAspas(QString valor) {
    // Each end is tested alone, so the quotes need not match: `"abc'` and `"abc` both give `abc`.
    // The second emptiness test is needed for a lone quote, which this line has already turned
    // into an empty string.
    if (!valor.isEmpty() && (valor.front() == u'"' || valor.front() == u'\'')) valor.remove(0, 1);
    if (!valor.isEmpty() && (valor.back() == u'"' || valor.back() == u'\'')) valor.chop(1);
    return valor;
}

// Safe names, in first order, no repeats, at most `maximo`.
QStringList seguros(const QStringList& nomes, int maximo) {
    QStringList saida;
    QSet<QString> vistos;
    for (const QString& n : nomes) {
        // The limit counts accepted names, so rejected and repeated ones do not use it up.
        if (saida.size() >= maximo) break;
        if (!descoberta::nomeSeguro(n) || vistos.contains(n)) continue;
        vistos.insert(n);
        saida << n;
    }
    return saida;
}

} // namespace

QString AgenteEncontrado::regras() const {
    QStringList partes;
    partes.reserve(fontes.size());
    for (const FonteDeRegras& f : fontes)
        partes << u"## "_s + f.caminho + u'\n' + f.texto;
    QString texto = partes.join(u"\n\n"_s);
    // The notice is added after the cut, so a cut text ends up longer than the limit by the length
    // of the notice.
    if (texto.size() > descoberta::kLimiteDasRegras)
        texto = texto.left(descoberta::kLimiteDasRegras) + QString::fromUtf16(descoberta::kAvisoDeCorte);
    return texto;
}

QString AgenteEncontrado::resumo() const {
    // The lazy group stops at the first closing `---` line. Front matter that is never closed does
    // not match, and the text is then read whole.
    static const QRegularExpression frente(uR"(\A---\r?\n(?:[^\n]*\n)*?---\r?\n)"_s);
    static const QRegularExpression marcas(uR"(^\s*[#*>-]+\s*)"_s);
    QStringList linhas;
    for (const FonteDeRegras& f : fontes) {
        QString texto = f.texto;
        const QRegularExpressionMatch m = frente.match(texto);
        if (m.hasMatch()) texto.remove(0, m.capturedLength());
        for (QString linha : texto.split(u'\n')) {
            // Only the first run of marks at the start goes: `## Build *fast*` becomes `Build
            // *fast*`. A line such as `# ---` is left as `---`, which the test below skips.
            linha.remove(marcas);
            linha = linha.trimmed();
            if (linha.isEmpty() || linha == u"---") continue;
            linhas << linha;
            // Sources are read in stored order, so inherited rules can fill all three places
            // before a later source is reached.
            if (linhas.size() == 3) return linhas.join(u' ');
        }
    }
    return linhas.join(u' ');
}

PerfilAgente AgenteEncontrado::perfil(const QString& conta, qint64 agoraMs) const {
    PerfilAgente p;
    // Built from the found id alone, so finding the same agent again gives the same profile id.
    p.id = u"descoberto-"_s + id;
    p.nome = nome;
    p.cor = descoberta::kCorDoPerfil;
    p.descricao = origem;
    p.modoModelo = ModeloPerfilAgente::herdar;
    p.provedorId.clear();
    p.modelo.clear();
    p.escopo = projeto ? EscopoPerfilAgente::projeto : EscopoPerfilAgente::usuario;
    p.projeto = projeto ? projeto->nome : QString();
    p.projetoId = projeto ? perfis_agente::identidadeEstavelPerfilProjeto(*projeto) : QString();
    // Only an agent of a configured MCP server carries a tool list into the profile. For the
    // others the optional is left without a value, which is not the same as holding an empty list.
    if (!mcpSlug.isEmpty())
        p.ferramentasPermitidas = ferramentas;
    else
        p.ferramentasPermitidas.reset();
    p.systemPrompt = regras();
    p.injetarAgentsMd = false;
    p.conta = conta;
    p.destinoDescoberto = {
        {u"projeto_id"_s, projeto ? projeto->identidadeEstavel() : QString()},
        {u"mcp_slug"_s, mcpSlug},
        {u"origem"_s, origem},
    };
    p.criadoEm = agoraMs;
    p.atualizadoEm = agoraMs;
    return p;
}

namespace descoberta {

QString idDeAgente(const QString& a, const QString& b) {
    QByteArray bytes = a.toUtf8();
    // The NUL keeps the two parts apart: without it ("ab", "c") and ("a", "bc") would give the
    // same id. Any change to these bytes changes every id.
    bytes.append('\0');
    bytes.append(b.toUtf8());
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(24));
}

bool nomeSeguro(const QString& nome) {
    // Counted in characters (code points), as a person reads the name.
    const QList<uint> pontos = nome.toUcs4();
    if (pontos.isEmpty() || pontos.size() > 100) return false;
    for (const uint c : pontos) {
        const QChar::Category cat = QChar::category(char32_t(c));
        // The range relies on Qt listing its letter categories one after another. Combining marks
        // lie outside it, so an "é" stored as one code point passes, while "e" followed by a
        // separate accent is refused.
        const bool letra = cat >= QChar::Letter_Uppercase && cat <= QChar::Letter_Other;
        const bool digito = cat == QChar::Number_DecimalDigit;
        if (letra || digito) continue;
        if (c == '_' || c == ' ' || c == '.' || c == '@' || c == '(' || c == ')' || c == '-') continue;
        return false;
    }
    return true;
}

bool _segmentoSeguro(const QString& nome) {
    // "." and ".." name the folder itself and its parent, so following them could make a walk loop
    // or leave its root.
    if (nome.isEmpty() || nome == u"." || nome == u"..") return false;
    return !nome.contains(u'/') && !nome.contains(u'\\') && !nome.contains(QChar(0));
}

QString _campo(const QString& texto, const QString& chave) {
    if (!texto.startsWith(u"---\n"_s) && !texto.startsWith(u"---\r\n"_s)) return {};
    // The search starts past the opening marker so that it cannot match itself. Without a closing
    // marker nothing is returned, which keeps body text from being read as a field.
    const qsizetype fim = texto.indexOf(u"\n---"_s, 4);
    if (fim < 0) return {};
    // The key must start the line, so an indented key of the same name is ignored, and the first
    // match wins. A bare `tools:` yields an empty value, which sends `_ferramentas` to its block
    // list.
    const QRegularExpression linhaDaChave(u"^"_s + QRegularExpression::escape(chave) + uR"(:[ \t]*(.+)$)"_s);
    for (const QString& linha : texto.left(fim).split(u'\n')) {
        const QRegularExpressionMatch m = linhaDaChave.match(linha);
        if (m.hasMatch()) return semAspas(m.captured(1).trimmed());
    }
    return {};
}

QStringList _ferramentas(const QString& texto) {
    QString valor = _campo(texto, u"tools"_s);
    if (valor.isEmpty()) {
        static const QRegularExpression bloco(uR"(^tools:[ \t]*\r?\n((?:[ \t]+-[^\r\n]*(?:\r?\n|$))+))"_s,
                                              QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = bloco.match(texto);
        if (m.hasMatch()) {
            static const QRegularExpression item(uR"(^\s*-\s*)"_s);
            QStringList itens;
            for (QString linha : m.captured(1).split(u'\n')) {
                if (linha.trimmed().isEmpty()) continue;
                linha.remove(item);
                itens << linha;
            }
            // The block list is rewritten in the inline form so that both share the split below:
            // items `Read` and `Bash` become `Read,Bash`.
            valor = itens.join(u',');
        }
    }
    QStringList pecas;
    // Brackets separate too, so `[Read, Bash]` splits into an empty piece, `Read`, ` Bash` and
    // another empty piece. The filter drops the empty ones, along with entries holding other
    // signs, such as `Bash(git:*)`.
    static const QRegularExpression separador(uR"([,\[\]])"_s);
    for (const QString& peca : valor.split(separador))
        pecas << semAspas(peca.trimmed());
    return seguros(pecas, 40);
}

QStringList nomesMcp(const QString& texto, bool toml) {
    QStringList nomes;
    if (toml) {
        // One group for each way of writing the name: double quotes, single quotes or bare. The
        // closing bracket must follow the name directly, so `[mcp_servers.foo.env]` is not taken
        // for a server.
        static const QRegularExpression cabecalho(
            uR"re(^[ \t]*\[mcp_servers\.(?:"([^"\r\n]*)"|'([^'\r\n]*)'|([A-Za-z0-9_-]+))\][ \t]*(?:#[^\r\n]*)?\r?$)re"_s,
            QRegularExpression::MultilineOption);
        for (auto it = cabecalho.globalMatch(texto); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            for (int g = 1; g <= 3; ++g)
                if (!m.captured(g).isEmpty()) {
                    nomes << m.captured(g);
                    break;
                }
        }
        return seguros(nomes, 80);
    }
    const std::optional<Json> raiz = json::tentarLer(texto.toUtf8());
    if (!raiz || !raiz->is_object()) return {};
    // These point into the parsed document instead of copying it, so `raiz` must outlive the list.
    QList<const Json*> tabelas;
    if (const Json* t = json::campo(*raiz, "mcpServers")) tabelas << t;
    if (const Json* t = json::campo(*raiz, "servers")) tabelas << t;
    if (const Json* projetos = json::campo(*raiz, "projects"); projetos && projetos->is_object()) {
        int vistos = 0;
        for (const auto& [chave, valor] : projetos->items()) {
            if (vistos++ >= 80) break;
            if (!valor.is_object()) continue;
            if (const Json* t = json::campo(valor, "mcpServers")) tabelas << t;
        }
    }
    if (const Json* mcp = json::campo(*raiz, "mcp"); mcp && mcp->is_object())
        if (const Json* t = json::campo(*mcp, "servers")) tabelas << t;
    for (const Json* t : tabelas) {
        // A table of the wrong kind is passed over, and the others still give their names.
        if (!t->is_object()) continue;
        for (const auto& [chave, valor] : t->items())
            nomes << QString::fromStdString(chave);
    }
    return seguros(nomes, 80);
}

QString redigirRegras(const QString& texto) {
    return RedatorDeSegredos::redigirRegras(texto);
}

} // namespace descoberta
