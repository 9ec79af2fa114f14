#include "core/mcp/resultado_mcp.h"

#include "core/terminal/terminal_entrega.h"
#include "core/texto/redator.h"

using namespace Qt::StringLiterals;

namespace {

QString textoDe(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

struct Montagem {
    QStringList linhas;
    QList<ImagemB64> imagens;
};

QString sufixo(const QString& origem) {
    return origem.isEmpty() ? QString() : u" de "_s + origem;
}

void notaBinaria(Montagem& m, const QString& tipo, const QString& mime, const QString& dados,
                 const QString& origem) {
    m.linhas << u"["_s + tipo + (origem.isEmpty() ? QString() : u" "_s + origem) + u": "_s +
                    (mime.isEmpty() ? u"sem tipo declarado"_s : mime) + u", "_s +
                    mcp::tamanhoDoBase64ParaTeste(dados.size()) +
                    u" — conteúdo binário não repassado ao modelo]"_s;
}

void imagem(Montagem& m, const QString& mime, const QString& dados, const QString& origem) {
    if (dados.isEmpty()) {
        m.linhas << u"[imagem "_s + mime + sufixo(origem) + u" vazia, ignorada]"_s;
    } else if (dados.size() <= mcp::kTetoDaImagemB64) {
        if (m.imagens.size() < mcp::kImagensPorResultado)
            m.imagens << ImagemB64{dados.toLatin1(), mime};
        else
            m.linhas << u"[imagem "_s + mime + sufixo(origem) + u" omitida: só "_s +
                            QString::number(mcp::kImagensPorResultado) + u" imagens por resultado]"_s;
    } else {
        m.linhas << u"[imagem "_s + mime + sufixo(origem) + u" com "_s +
                        mcp::tamanhoDoBase64ParaTeste(dados.size()) + u" omitida: passa do teto de 5 MB]"_s;
    }
}

void recurso(Montagem& m, const Json& r) {
    const QString uri = textoDe(r, "uri");
    const QString mime = textoDe(r, "mimeType").toLower();
    const Json* texto = json::campo(r, "text");
    const Json* blob = json::campo(r, "blob");
    if (texto && texto->is_string()) {
        m.linhas << (uri.isEmpty() ? json::qs(*texto) : u"[recurso "_s + uri + u"]\n"_s + json::qs(*texto));
    } else if (blob && blob->is_string()) {
        if (mime.startsWith(u"image/"))
            imagem(m, mime, json::qs(*blob), uri);
        else
            notaBinaria(m, u"recurso"_s, mime, json::qs(*blob), uri);
    } else if (!uri.isEmpty()) {
        m.linhas << u"[recurso "_s + uri + u" sem conteúdo]"_s;
    }
}

Json encurtar(const Json& valor, int profundidade) {
    if (profundidade >= 5) return "[conteúdo aninhado]";
    if (valor.is_string()) {
        const QString t = json::qs(valor);
        if (t.size() <= 600) return valor;
        return json::js(t.left(600) + u"… ["_s + QString::number(t.size()) + u" caracteres]"_s);
    }
    if (valor.is_array()) {
        Json lista = Json::array();
        const std::size_t n = valor.size();
        for (std::size_t i = 0; i < n && i < 20; ++i)
            lista.push_back(encurtar(valor[i], profundidade + 1));
        if (n > 20) lista.push_back(json::js(u"[mais "_s + QString::number(n - 20) + u" itens]"_s));
        return lista;
    }
    if (valor.is_object()) {
        Json objeto = Json::object();
        std::size_t i = 0;
        for (auto it = valor.begin(); it != valor.end() && i < 40; ++it, ++i)
            objeto[it.key()] = encurtar(it.value(), profundidade + 1);
        if (valor.size() > 40)
            objeto["…"] = json::js(u"[mais "_s + QString::number(valor.size() - 40) + u" campos]"_s);
        return objeto;
    }
    return valor;
}

} // namespace

namespace mcp {

ResultadoMcp conteudoMcpParaOModelo(const Json& conteudo) {
    Montagem m;
    if (conteudo.is_array()) {
        for (const Json& item : conteudo) {
            if (!item.is_object()) continue;
            const QString mime = textoDe(item, "mimeType").toLower();
            const Json* d = json::campo(item, "data");
            const QString dados = d && d->is_string() ? json::qs(*d) : QString();
            const QString tipo = textoDe(item, "type");
            if (tipo == u"text") {
                m.linhas << textoDe(item, "text");
            } else if (tipo == u"image") {
                if (mime.startsWith(u"image/"))
                    imagem(m, mime, dados, {});
                else
                    notaBinaria(m, u"imagem"_s, mime, dados, {});
            } else if (tipo == u"audio") {
                notaBinaria(m, u"áudio"_s, mime, dados, {});
            } else if (tipo == u"resource") {
                const Json* r = json::campo(item, "resource");
                if (r && r->is_object()) recurso(m, *r);
            } else if (tipo == u"resource_link") {
                const QString nome = textoDe(item, "name");
                m.linhas << u"[link de recurso: "_s + textoDe(item, "uri") +
                                (nome.isEmpty() ? QString() : u" ("_s + nome + u")"_s) +
                                u" — leia com mcp_ler_recurso]"_s;
            } else {
                m.linhas << u"["_s + tipo + u"]"_s;
            }
        }
    }
    return ResultadoMcp{m.linhas.join(u'\n'), m.imagens};
}

QString tamanhoDoBase64ParaTeste(qsizetype caracteres) {
    const qint64 bytes = qint64(caracteres) * 3 / 4;
    if (bytes >= 1'048'576) return QString::number(double(bytes) / 1'048'576.0, 'f', 1) + u" MB"_s;
    if (bytes >= 1'024) return QString::number(double(bytes) / 1'024.0, 'f', 0) + u" KB"_s;
    return QString::number(bytes) + u" bytes"_s;
}

namespace {

bool argumentoSecreto(const std::string& nome, const Json* propriedade) {
    const QString n = QString::fromStdString(nome);
    if (RedatorDeSegredos::chaveDeSegredo(n) || n.contains(u"segredo", Qt::CaseInsensitive)) return true;
    if (!propriedade || !propriedade->is_object()) return false;
    const Json* formato = json::campo(*propriedade, "format");
    return formato && formato->is_string() &&
           json::qs(*formato).compare(u"password", Qt::CaseInsensitive) == 0;
}

// The value with kSegredoOculto in place of every secret member, the schema followed as deep
// as it describes the value.
Json semSegredos(const Json& valor, const Json* esquema, int nivel) {
    if (nivel > 16) return valor;
    const Json* propriedades =
        esquema && esquema->is_object() ? json::campo(*esquema, "properties") : nullptr;
    if (valor.is_object()) {
        Json copia = Json::object();
        for (auto it = valor.begin(); it != valor.end(); ++it) {
            const Json* propriedade = propriedades && propriedades->is_object()
                                          ? json::campo(*propriedades, it.key().c_str())
                                          : nullptr;
            copia[it.key()] = argumentoSecreto(it.key(), propriedade)
                                  ? Json(json::utf8(QString::fromUtf16(kSegredoOculto)))
                                  : semSegredos(*it, propriedade, nivel + 1);
        }
        return copia;
    }
    if (valor.is_array()) {
        const Json* itens = esquema && esquema->is_object() ? json::campo(*esquema, "items") : nullptr;
        Json copia = Json::array();
        for (const Json& v : valor)
            copia.push_back(semSegredos(v, itens, nivel + 1));
        return copia;
    }
    return valor;
}

} // namespace

QString recorteParaOModelo(const QString& texto) {
    const qsizetype n = texto.size();
    if (n <= kTetoDoTextoParaOModelo) return texto;
    qsizetype cabeca = kTetoDoTextoParaOModelo * 3 / 4;
    qsizetype cauda = n - kTetoDoTextoParaOModelo / 4;
    if (texto[cabeca - 1].isHighSurrogate()) --cabeca;
    if (texto[cauda].isLowSurrogate()) ++cauda;
    QString r = texto.left(cabeca);
    r += u"\n[... "_s + terminal_entrega::milhar(cauda - cabeca) + u" caracteres omitidos de "_s +
         terminal_entrega::milhar(n) +
         u" do resultado desta ferramenta MCP. Se precisar do trecho omitido, peça ao servidor uma parte "
         u"menor "
         u"(um filtro, uma página ou um intervalo).]\n"_s;
    r += QStringView(texto).mid(cauda);
    return r;
}

QString resumirArgumentosMcp(const Json& argumentos, const Json& esquema) {
    // The redactor first: it marks what it recognises; the names and the schema then put the
    // one mark people read here in place of every secret member.
    const Json visiveis = semSegredos(RedatorDeSegredos::jsonRedigido(argumentos), &esquema, 0);
    const QString texto = json::texto(encurtar(visiveis, 0));
    if (texto.size() <= 5'000) return texto;
    return texto.left(5'000) + u"… [prévia limitada]"_s;
}

} // namespace mcp
