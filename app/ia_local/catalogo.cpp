/*
 * Builds the catalogue of downloadable GGUF models and answers searches and repository lookups on
 * Hugging Face. Network text passes through `_buscar`, which enforces https, the time limits and
 * the size ceiling, then through the parsers in `catalogo`, which turn JSON into checked model
 * entries. `carregar` tries the server, then the cache file, then the built-in reserve, and
 * records the source in `origem` and the full reading in `ultimoLido`. For a repository,
 * `abrirRepositorio` joins the pages of the file tree before `lerRepositorioHf` groups split files
 * into options, and `paraBaixar` turns a chosen option into the same model type the catalogue
 * uses.
 */
#include "ia_local/catalogo.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/depuracao.h"
#include "core/base/espera_com_prazo.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/nucleo/trabalho.h"
#include "core/rede/transport_erro.h"
#include "core/rede/transport_http.h"
#include "core/registros/presets.h"
#include "core/texto/idioma.h"
#include "ia_local/baixador.h"

#include <QCoro/QCoroAsyncGenerator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimeZone>
#include <QUrl>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The catalogue is some tens of kilobytes and a repository's file tree a few hundred; far
// larger answers are not what was asked for.
constexpr qint64 kTetoDaResposta = 16 * 1024 * 1024;
constexpr std::size_t kProfundidade = 32;
// The connection and header limits are set on the request itself, while the body limit covers the
// whole reading loop in `_buscar`, so a body that trickles in steadily still ends after 30
// seconds.
constexpr qint64 kConexaoMs = 10'000;
constexpr qint64 kCabecaMs = 20'000;
constexpr qint64 kCorpoMs = 30'000;
constexpr int kMaximoDePaginas = 100;

QString texto(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

// An absent field gives nullopt, but a present one of the wrong type throws. In the catalogue that
// exception costs the entry it belongs to, not the whole document.
std::optional<double> real(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    if (!v) return std::nullopt;
    if (!v->is_number()) throw json::ErroDeFormato(std::string("valor de ") + chave + " não é número");
    const double d = v->get<double>();
    if (!std::isfinite(d)) throw json::ErroDeFormato(std::string("valor de ") + chave + " fora do intervalo");
    return d;
}

std::optional<qint64> inteiro(const Json& o, const char* chave) {
    return json::inteiroTruncado(o, chave);
}

QString data(const std::optional<QDate>& d) {
    return d ? d->toString(u"yyyy-MM-dd"_s) : QString();
}

QString lerUtf8(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end of the bytes count as an error, instead of
    // being held back for a next call that never comes.
    QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString t = d.decode(bytes);
    if (d.hasError()) throw std::runtime_error("resposta não é UTF-8");
    return t;
}

} // namespace

// ---- Files and entries

ArquivoDoModelo ArquivoDoModelo::fromJson(const Json& o) {
    if (!o.is_object()) throw json::ErroDeFormato("arquivo não é objeto");
    ArquivoDoModelo a;
    a.nome = texto(o, "nome");
    // A missing size becomes 0, which `lerCatalogoCompleto` later refuses because it asks for more
    // than 0 bytes.
    a.tamanho = inteiro(o, "tamanho").value_or(0);
    a.sha256 = texto(o, "sha256").toLower();
    return a;
}

Json ArquivoDoModelo::toJson() const {
    Json o{{"nome", json::js(nome)}, {"tamanho", tamanho}};
    if (!sha256.isEmpty()) o["sha256"] = json::js(sha256);
    return o;
}

ModeloParaBaixar ModeloParaBaixar::fromJson(const Json& o, bool curado) {
    if (!o.is_object()) throw json::ErroDeFormato("modelo não é objeto");
    ModeloParaBaixar m;
    // A missing text reads as empty: an entry without "id" or "repo" is then dropped by the
    // catalogue's checks instead of colliding with every other one under one same id.
    m.id = texto(o, "id");
    // The id stands in when the field is absent, so `m.id` has to be read before this line.
    m.nome = json::campo(o, "nome") ? texto(o, "nome") : m.id;
    m.repo = texto(o, "repo");
    if (const Json* arquivos = json::campo(o, "arquivos")) {
        if (!arquivos->is_array()) throw json::ErroDeFormato("arquivos não é lista");
        for (const Json& a : *arquivos)
            m.arquivos << ArquivoDoModelo::fromJson(a);
    }
    m.familia = texto(o, "familia");
    m.licenca = texto(o, "licenca");
    m.licencaUrl = texto(o, "licencaUrl");
    m.parametrosB = real(o, "parametrosB");
    m.camadas = inteiro(o, "camadas");
    m.kvBytesPorToken = inteiro(o, "kvBytesPorToken");
    m.contextoMaximo = inteiro(o, "contextoMaximo");
    if (const Json* tags = json::campo(o, "tags")) {
        if (!tags->is_array()) throw json::ErroDeFormato("tags não é lista");
        for (const Json& t : *tags)
            m.tags << json::formaDeTexto(t);
    }
    // A description of another type is ignored, unlike "arquivos" and "tags", whose wrong type
    // rejects the entry. The keys are language codes, looked up by `descricaoNoIdioma`.
    if (const Json* d = json::campo(o, "descricao"); d && d->is_object())
        for (auto it = d->begin(); it != d->end(); ++it)
            m.descricao.insert(QString::fromStdString(it.key()), json::formaDeTexto(it.value()));
    // Comes from the caller and not from the JSON: `toJson` writes "curado", but a document cannot
    // declare itself curated by carrying that field.
    m.curado = curado;
    m.autor = texto(o, "autor");
    m.logo = texto(o, "logo");
    m.downloads = inteiro(o, "downloads");
    m.curtidas = inteiro(o, "curtidas");
    m.criadoEm = catalogo::dataLeniente(texto(o, "criadoEm"));
    m.atualizadoEm = catalogo::dataLeniente(texto(o, "atualizadoEm"));
    const Json* descoberto = json::campo(o, "descoberto");
    // Only a real boolean true counts; a text "true" or a number 1 reads as false and does not
    // throw.
    m.descoberto = descoberto && descoberto->is_boolean() && descoberto->get<bool>();
    return m;
}

Json ModeloParaBaixar::toJson() const {
    Json arquivosJ = Json::array();
    for (const ArquivoDoModelo& a : arquivos)
        arquivosJ.push_back(a.toJson());
    Json o{{"id", json::js(id)},
           {"nome", json::js(nome)},
           {"repo", json::js(repo)},
           {"arquivos", arquivosJ},
           {"familia", json::js(familia)},
           {"licenca", json::js(licenca)},
           {"licencaUrl", json::js(licencaUrl)}};
    // Optional facts are written only when known, so reading the entry back gives nullopt again
    // and not a 0 that would pass for a real value.
    if (parametrosB) o["parametrosB"] = *parametrosB;
    if (camadas) o["camadas"] = *camadas;
    if (kvBytesPorToken) o["kvBytesPorToken"] = *kvBytesPorToken;
    if (contextoMaximo) o["contextoMaximo"] = *contextoMaximo;
    Json tagsJ = Json::array();
    for (const QString& t : tags)
        tagsJ.push_back(json::js(t));
    o["tags"] = tagsJ;
    Json descricaoJ = Json::object();
    for (auto it = descricao.begin(); it != descricao.end(); ++it)
        descricaoJ[json::utf8(it.key())] = json::js(it.value());
    o["descricao"] = descricaoJ;
    o["curado"] = curado;
    if (!autor.isEmpty()) o["autor"] = json::js(autor);
    if (!logo.isEmpty()) o["logo"] = json::js(logo);
    if (downloads) o["downloads"] = *downloads;
    if (curtidas) o["curtidas"] = *curtidas;
    if (criadoEm) o["criadoEm"] = json::js(data(criadoEm));
    if (atualizadoEm) o["atualizadoEm"] = json::js(data(atualizadoEm));
    if (descoberto) o["descoberto"] = true;
    return o;
}

qint64 ModeloParaBaixar::tamanho() const {
    qint64 t = 0;
    for (const ArquivoDoModelo& a : arquivos)
        t += a.tamanho;
    return t;
}

EspecificacaoDoModelo ModeloParaBaixar::especificacao() const {
    EspecificacaoDoModelo e;
    e.tamanho = tamanho();
    e.parametrosB = parametrosB;
    e.camadas = camadas;
    e.kvBytesPorToken = kvBytesPorToken;
    // The quantisation is read from a file name, and the first file is enough because the parts of
    // a split model share the tag. With no files the name stays empty.
    e.arquivo = arquivos.isEmpty() ? QString() : arquivos.first().nome;
    e.contextoMaximo = contextoMaximo;
    return e;
}

QString ModeloParaBaixar::descricaoNoIdioma() const {
    // The interface language comes first, then English, then Portuguese; with none of the three
    // the result is empty, even if other languages are present.
    for (const QString& codigo : {Idioma::codigo(), u"en"_s, u"pt"_s})
        if (descricao.contains(codigo)) return descricao.value(codigo);
    return {};
}

QString ModeloParaBaixar::autorOuDoRepo() const {
    if (!autor.isEmpty()) return autor;
    const qsizetype barra = repo.indexOf(u'/');
    return barra < 0 ? repo : repo.left(barra);
}

bool ModeloParaBaixar::novoEm(const QDateTime& agora) const {
    if (!criadoEm) return false;
    // The creation date counts from midnight UTC and the limit is inclusive: a model created on 1
    // January is new up to 15 February 00:00 UTC. A date in the future gives a negative difference
    // and also counts as new.
    const QDateTime criado(*criadoEm, QTime(0, 0), Qt::UTC);
    return criado.secsTo(agora) <= 45 * 86'400;
}

qint64 OpcaoDoRepositorio::tamanho() const {
    qint64 t = 0;
    for (const ArquivoDoModelo& a : arquivos)
        t += a.tamanho;
    return t;
}

ModeloParaBaixar RepositorioHf::paraBaixar(const OpcaoDoRepositorio& opcao) const {
    ModeloParaBaixar m;
    // The slash becomes "--" so that the id holds no path separator from the repository name:
    // "Org/Model-GGUF" with "Q4_K_M" gives "org--model-gguf-q4_k_m". The label keeps the options
    // of one repository apart.
    m.id = (QString(id).replace(u"/"_s, u"--"_s) + u'-' + opcao.rotulo).toLower();
    m.nome = id.section(u'/', -1) + u' ' + opcao.rotulo;
    m.repo = id;
    m.arquivos = opcao.arquivos;
    m.licenca = licenca;
    m.licencaUrl = licencaUrl;
    // Parameters, layers, KV bytes and maximum context stay unset here, since a repository's
    // listing does not supply them; `especificacao` then passes them on as unknown.
    m.curado = false;
    return m;
}

// ---- Checks

namespace catalogo {

// Accepts only relative paths with forward slashes. A colon is refused because on Windows it can
// introduce a drive, and a backslash because it is a separator there.
bool nomeDeArquivoSeguro(const QString& caminho) {
    if (caminho.isEmpty() || caminho.startsWith(u'/') || caminho.contains(u'\\') || caminho.contains(u':'))
        return false;
    // Splitting keeps empty parts, so "a//b" and "a/" are refused along with "." and "..". A name
    // such as "a..b.gguf" passes, because only whole segments are compared.
    for (const QString& parte : caminho.split(u'/'))
        if (parte.isEmpty() || parte == u"."_s || parte == u".."_s) return false;
    return true;
}

bool caminhoDeLogoSeguro(const QString& caminho) {
    static const QRegularExpression forma(u"^logos/[a-z0-9][a-z0-9._-]{0,80}\\.webp$"_s);
    // The pattern by itself would let "logos/a..b.webp" through, since dots are allowed inside the
    // name; the separate test refuses it.
    return !caminho.contains(u".."_s) && forma.match(caminho).hasMatch();
}

std::optional<quint32> corDoHex(const QString& textoDaCor) {
    static const QRegularExpression forma(u"^#[0-9a-fA-F]{6}$"_s);
    const QString t = textoDaCor.trimmed();
    if (!forma.match(t).hasMatch()) return std::nullopt;
    // The pattern has already guaranteed six hex digits, so the conversion cannot fail. The top
    // byte is full opacity: "#1A2B3C" becomes 0xFF1A2B3C.
    return 0xFF000000u | t.mid(1).toUInt(nullptr, 16);
}

bool licencaPermissiva(const QString& id) {
    const QString l = id.toLower();
    // Families with several variants match by fragment or prefix, short ids by equality.
    // "apache-2.0" and "bsd-3-clause" pass, and so does "cc-by-4.0", while "cc-by-nc-4.0" does not
    // because it does not begin with "cc-by-4".
    return l.contains(u"apache"_s) || l == u"mit"_s || l.contains(u"bsd"_s) || l.startsWith(u"cc-by-4"_s) ||
           l == u"cc0-1.0"_s || l == u"unlicense"_s;
}

std::optional<QDate> dataLeniente(const QString& t) {
    // Only the first ten characters are read, so a full timestamp such as "2024-05-01T10:00:00Z"
    // gives its date. Empty text or an impossible day gives nullopt.
    const QDate d = QDate::fromString(t.left(10), u"yyyy-MM-dd"_s);
    if (!d.isValid()) return std::nullopt;
    return d;
}

// Encodes segment by segment so that the slashes between them survive: "org/a b" becomes
// "org/a%20b".
QString segmentosCodificados(const QString& caminho) {
    QStringList partes;
    for (const QString& parte : caminho.split(u'/'))
        // "." and ".." are unreserved characters, but as whole segments they would move the
        // request to another path: they are encoded too.
        partes << (parte == u"."_s || parte == u".."_s ? QString(parte).replace(u"."_s, u"%2E"_s)
                                                       : QString::fromLatin1(QUrl::toPercentEncoding(parte)));
    return partes.join(u'/');
}

CatalogoLido lerCatalogoCompleto(const QString& textoDoDocumento) {
    const Json doc = json::ler(json::utf8(textoDoDocumento), kProfundidade);
    // The format mark is checked before anything else, so a JSON answer of another kind is
    // rejected as a whole instead of being read as an empty catalogue.
    if (!doc.is_object() || !doc.contains("formato") || !doc["formato"].is_string() ||
        json::qs(doc["formato"]) != QLatin1String(CatalogoIaLocal::kFormato))
        throw json::ErroDeFormato("formato de catálogo desconhecido");
    CatalogoLido lido;
    if (const Json* modelos = json::campo(doc, "modelos")) {
        if (!modelos->is_array()) throw json::ErroDeFormato("modelos não é lista");
        for (const Json& e : *modelos) {
            if (!e.is_object()) continue;
            ModeloParaBaixar m;
            // A malformed entry is skipped by itself; the other models of the document are still
            // read.
            try {
                m = ModeloParaBaixar::fromJson(e, true);
            } catch (const json::ErroDeFormato&) {
                continue;
            }
            // The empty list has to be refused here, because `all_of` below is true for a list
            // without files.
            if (m.id.isEmpty() || !m.repo.contains(u'/') || m.arquivos.isEmpty()) continue;
            const bool arquivosBons = std::all_of(m.arquivos.begin(), m.arquivos.end(), [](const auto& a) {
                return a.tamanho > 0 && a.nome.toLower().endsWith(u".gguf"_s) && nomeDeArquivoSeguro(a.nome);
            });
            // One refused file drops the whole model, as a split model is of no use without all
            // its parts.
            if (arquivosBons) lido.modelos << m;
        }
    }
    if (const Json* familias = json::campo(doc, "familias")) {
        if (!familias->is_array()) throw json::ErroDeFormato("familias não é lista");
        for (const Json& f : *familias) {
            if (!f.is_object() || texto(f, "id").isEmpty()) continue;
            lido.familias << FamiliaDoCatalogo{texto(f, "id"), texto(f, "orgNome"), texto(f, "logo"),
                                               corDoHex(texto(f, "cor"))};
        }
    }
    if (const Json* logos = json::campo(doc, "logos"); logos && logos->is_object())
        for (auto it = logos->begin(); it != logos->end(); ++it) {
            // Logo keys are stored in lower case, so a lookup has to lower its key too. Values
            // that fail the path check are left out without rejecting the document.
            const QString caminho = json::formaDeTexto(it.value());
            if (caminhoDeLogoSeguro(caminho))
                lido.logos.insert(QString::fromStdString(it.key()).toLower(), caminho);
        }
    lido.atualizado = dataLeniente(texto(doc, "atualizado"));
    return lido;
}

namespace {

// "Q4_K_M" and the like, the longest one found in the name.
QString rotuloDe(const QString& nome) {
    // Without a known tag the file name itself becomes the label, so an option is never left
    // unnamed by a missing quantisation.
    return EspecificacaoDoModelo::quantizacaoDoNome(nome).value_or(nome);
}

} // namespace

RepositorioHf lerRepositorioHf(const QString& id, const QString& informacao, const QString& arvore) {
    const Json info = json::ler(json::utf8(informacao), kProfundidade);
    if (!info.is_object()) throw json::ErroDeFormato("informação do modelo não é objeto");
    RepositorioHf r;
    r.id = id;
    const Json* gated = json::campo(info, "gated");
    // An absent field or a plain false means open access; any other value, including a text that
    // names an approval mode, marks the repository as restricted.
    r.restrito = gated && !(gated->is_boolean() && !gated->get<bool>());
    const Json* card = json::campo(info, "cardData");
    if (card && card->is_object()) r.licenca = texto(*card, "license");
    // The tags are consulted only when the card gave no licence. Eight is the length of
    // "license:", so "license:apache-2.0" gives "apache-2.0", and the first such tag wins.
    if (const Json* tags = json::campo(info, "tags"); r.licenca.isEmpty() && tags && tags->is_array())
        for (const Json& t : *tags) {
            const QString s = json::formaDeTexto(t);
            if (s.startsWith(u"license:"_s)) {
                r.licenca = s.mid(8);
                break;
            }
        }
    if (card && card->is_object()) r.licencaUrl = texto(*card, "license_link");
    // The card may hold a relative name such as "LICENSE", which is no address to open; the
    // repository's page replaces it.
    if (r.licencaUrl.isEmpty() || !r.licencaUrl.startsWith(u"http"_s))
        r.licencaUrl = CatalogoIaLocal::hostDoHuggingFace() + u'/' + id;

    const Json lista = json::ler(json::utf8(arvore), kProfundidade);
    if (!lista.is_array()) throw json::ErroDeFormato("árvore de arquivos não é lista");
    static const QRegularExpression parte(uR"(-(\d{5})-of-(\d{5})\.gguf$)"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    // The hash has no order of its own, so this list remembers the order in which groups first
    // appeared.
    QStringList chaves;
    QHash<QString, QList<ArquivoDoModelo>> grupos;
    for (const Json& e : lista) {
        if (!e.is_object() || texto(e, "type") != u"file"_s) continue;
        const QString caminho = texto(e, "path");
        const QString baixo = caminho.toLower();
        // Suffix and "mmproj" are tested on the lowered path, so letter case does not matter,
        // while the path check and the stored name use the original spelling.
        if (!baixo.endsWith(u".gguf"_s) || !nomeDeArquivoSeguro(caminho) || baixo.contains(u"mmproj"_s))
            continue;
        ArquivoDoModelo a;
        a.nome = caminho;
        a.tamanho = json::inteiroTruncado(e, "size").value_or(0);
        if (const Json* lfs = json::campo(e, "lfs"); lfs && lfs->is_object())
            a.sha256 = texto(*lfs, "oid").toLower();
        QString chave = caminho;
        // The part number is removed to form the group key: "m-00001-of-00003.gguf" and
        // "m-00002-of-00003.gguf" both become "m.gguf". A file that is not split keeps its own
        // path as key.
        chave.replace(parte, u".gguf"_s);
        if (!grupos.contains(chave)) chaves << chave;
        grupos[chave] << a;
    }
    for (const QString& chave : chaves) {
        QList<ArquivoDoModelo> arquivos = grupos.value(chave);
        // Part numbers have five digits with leading zeros, so ordering by name is ordering by
        // part, and the first file is the first part.
        std::sort(arquivos.begin(), arquivos.end(),
                  [](const auto& a, const auto& b) { return a.nome < b.nome; });
        const auto m = parte.match(arquivos.first().nome);
        // The second capture is the announced total. With "-of-00003" and two files found, the
        // group is incomplete and is not offered.
        if (m.hasMatch() && arquivos.size() != m.captured(2).toInt()) continue;
        QString nome = chave.section(u'/', -1);
        if (nome.toLower().endsWith(u".gguf"_s)) nome.chop(5);
        r.opcoes << OpcaoDoRepositorio{rotuloDe(nome), arquivos};
    }
    // Smallest first. The stable sort keeps options of equal size in the order of the listing.
    std::stable_sort(r.opcoes.begin(), r.opcoes.end(),
                     [](const auto& a, const auto& b) { return a.tamanho() < b.tamanho(); });
    return r;
}

} // namespace catalogo

// ---- The reader

CatalogoIaLocal::CatalogoIaLocal(Buscador b, std::optional<QString> cache)
    : buscador(std::move(b)), arquivoDeCache(std::move(cache)) {}

QString CatalogoIaLocal::enderecoDoCatalogo() {
    return u"https://api."_s + presets::dominioDaCasa() + u"/ia-local/catalogo.json"_s;
}

// Returns a reference to one shared string, so assigning to it changes the host for every later
// request and for the host comparison in `abrirRepositorio`.
QString& CatalogoIaLocal::hostDoHuggingFace() {
    static QString host = u"https://huggingface.co"_s;
    return host;
}

QCoro::Task<std::optional<CatalogoIaLocal::Pagina>>
CatalogoIaLocal::_buscarPaginaDeVerdade(QString endereco) {
    co_return (co_await _buscar(std::move(endereco))).pagina;
}

// Separates silence from refusal: a failed connection throws ErroDeRede, while a 404, a refused
// address or an unusable body gives nullopt.
QCoro::Task<std::optional<QString>> CatalogoIaLocal::buscarOuFalhar(QString endereco) {
    const Busca b = co_await _buscar(endereco);
    if (!b.respondeu) throw ErroDeRede("sem resposta de " + QUrl(endereco).host().toStdString());
    co_return b.pagina ? std::optional<QString>(b.pagina->texto) : std::nullopt;
}

// Standard exceptions from the request are logged and not passed on; the outcome is in the result.
// `respondeu` tells that an answer began, `pagina` that its body was read completely.
QCoro::Task<CatalogoIaLocal::Busca> CatalogoIaLocal::_buscar(QString endereco) {
    Busca busca;
    const QUrl url(endereco, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https"_s) {
        depuracao::escrever(u"[ia-local] "_s + endereco + u": endereço recusado"_s);
        // A refused address counts as answered, so `buscarOuFalhar` returns nullopt for it instead
        // of reporting a network failure.
        busca.respondeu = true;
        co_return busca;
    }
    // Declared outside the try block so that it outlives the response, which is destroyed at the
    // end of that block.
    std::unique_ptr<QNetworkAccessManager> cliente = raizes_tls::clienteHttpIaLocal();
    transport::PedidoHttp pedido(url, "GET");
    pedido.definirCabecalho("User-Agent", "ChatLumoraIA");
    // A redirect is never followed here: the catalogue and the API answer in place.
    pedido.requisicao.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                   QNetworkRequest::ManualRedirectPolicy);
    pedido.limiteConexaoMs = kConexaoMs;
    pedido.limiteCabecalhoMs = kCabecaMs;
    try {
        std::unique_ptr<transport::RespostaHttp> resposta = co_await transport::sendOrThrow(*cliente, pedido);
        busca.respondeu = true;
        // With redirects not followed, a 301 or 302 ends here as well and yields no page.
        if (resposta->status() != 200) {
            depuracao::escrever(u"[ia-local] "_s + endereco + u": status "_s +
                                QString::number(resposta->status()));
            resposta->abortar();
        } else {
            QByteArray corpo;
            bool grande = false;
            // The lambda takes pointers instead of capturing: parameters are copied into the
            // coroutine's frame, whereas captures would live in the closure object.
            auto ler = [](transport::RespostaHttp* r, QByteArray* c, bool* g) -> QCoro::Task<bool> {
                QCORO_FOREACH(const QByteArray& pedaco, r->pedacos()) {
                    *c += pedaco;
                    // Tested after each chunk is appended, so the buffer can pass the ceiling by
                    // at most one chunk before reading stops.
                    if (c->size() > kTetoDaResposta) {
                        *g = true;
                        co_return false;
                    }
                }
                co_return true;
            };
            const std::optional<bool> ok =
                co_await espera_com_prazo::comPrazo(ler(resposta.get(), &corpo, &grande), kCorpoMs);
            // No value means the deadline passed, and false means the body was too large; `grande`
            // picks the matching log message.
            if (!ok || !*ok) {
                resposta->abortar();
                depuracao::escrever(u"[ia-local] "_s + endereco +
                                    (grande ? u": resposta grande demais"_s : u": tempo esgotado"_s));
            } else {
                // Invalid UTF-8 throws inside this try, leaving `respondeu` true and `pagina`
                // empty.
                busca.pagina = Pagina{lerUtf8(corpo), proximaDoLink(resposta->cabecalho("link"), endereco)};
            }
        }
    } catch (const std::exception& e) {
        depuracao::escrever(u"[ia-local] "_s + endereco + u": "_s + QString::fromUtf8(e.what()));
    }
    co_return busca;
}

// `abrirRepositorio` recognises this function by its address and signature to decide whether real
// pages can be followed; changing the signature would make that test stop matching.
QCoro::Task<std::optional<QString>> CatalogoIaLocal::buscarDeVerdade(QString endereco) {
    const std::optional<Pagina> p = co_await _buscarPaginaDeVerdade(std::move(endereco));
    if (!p) co_return std::nullopt;
    co_return p->texto;
}

std::optional<QString> CatalogoIaLocal::proximaDoLink(const QByteArray& link, const QString& endereco) {
    // `<address>; rel="next", <address>; rel="prev"`
    static const QRegularExpression parte(uR"(<([^>]*)>\s*;([^,]*))"_s);
    for (auto it = parte.globalMatch(QString::fromLatin1(link)); it.hasNext();) {
        const auto m = it.next();
        static const QRegularExpression proxima(uR"(\brel\s*=\s*"?next"?)"_s,
                                                QRegularExpression::CaseInsensitiveOption);
        if (proxima.match(m.captured(2)).hasMatch())
            return QUrl(endereco).resolved(QUrl(m.captured(1).trimmed())).toString();
    }
    return std::nullopt;
}

namespace {

// The catalogue is read on a worker: the document runs to hundreds of kilobytes.
QCoro::Task<CatalogoLido> lerNoTrabalho(QString texto) {
    co_return co_await nucleo::executar(
        [texto = std::move(texto)](nucleo::Andamento&) { return catalogo::lerCatalogoCompleto(texto); });
}

} // namespace

// Each source is used only when the one before gave no models. The request itself stands outside
// the try, so `buscador` has to signal failure with nullopt for the cache to be reached.
QCoro::Task<QList<ModeloParaBaixar>> CatalogoIaLocal::carregar() {
    if (const std::optional<QString> t = co_await buscador(enderecoDoCatalogo())) {
        try {
            CatalogoLido lido = co_await lerNoTrabalho(*t);
            // A readable document without a single accepted model counts as a failure: it neither
            // replaces the cache nor hides the models stored there.
            if (!lido.modelos.isEmpty()) {
                origem = u"servidor"_s;
                ultimoLido = lido;
                // The raw text is cached, so the same parser and checks apply when it is read
                // back. A failed write is only logged, since the catalogue is already in hand.
                if (arquivoDeCache) {
                    try {
                        QDir().mkpath(QFileInfo(*arquivoDeCache).absolutePath());
                        co_await ArquivoAtomico::gravarTexto(*arquivoDeCache, *t);
                    } catch (const std::exception& e) {
                        depuracao::escrever(u"[ia-local] cache do catálogo: "_s +
                                            QString::fromUtf8(e.what()));
                    }
                }
                co_return lido.modelos;
            }
        } catch (const std::exception& e) {
            depuracao::escrever(u"[ia-local] catálogo do servidor recusado: "_s +
                                QString::fromUtf8(e.what()));
        }
    }
    // The cached text gets the same size ceiling and UTF-8 check as a network answer. Any error
    // here falls through to the reserve.
    if (arquivoDeCache && QFileInfo(*arquivoDeCache).isFile()) {
        try {
            QFile f(*arquivoDeCache);
            if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cache ilegível");
            CatalogoLido lido =
                co_await lerNoTrabalho(lerUtf8(nucleo::lerDispositivo(f, kTetoDaResposta, *arquivoDeCache)));
            if (!lido.modelos.isEmpty()) {
                origem = u"cache"_s;
                ultimoLido = lido;
                co_return lido.modelos;
            }
        } catch (const std::exception&) {
        }
    }
    // The last resort has no try around it: an exception from reading the reserve reaches the
    // caller, and an empty list would be returned as it is.
    origem = u"reserva"_s;
    CatalogoLido lido = co_await lerNoTrabalho(catalogo::textoDaReserva());
    ultimoLido = lido;
    co_return lido.modelos;
}

QCoro::Task<QList<ResultadoDaBusca>> CatalogoIaLocal::buscarNoHuggingFace(QString textoDaBusca) {
    const QString busca = textoDaBusca.trimmed();
    // A blank search returns at once without a request.
    if (busca.isEmpty()) co_return {};
    // The parameters in this order; only the search text needs encoding.
    const QString consulta = u"search="_s + QString::fromLatin1(QUrl::toPercentEncoding(busca)) +
                             u"&filter=gguf&sort=downloads&direction=-1&limit=30"_s;
    const std::optional<QString> t = co_await buscador(hostDoHuggingFace() + u"/api/models?"_s + consulta);
    // No answer throws, so a caller can tell it from a search that found nothing, which returns an
    // empty list.
    if (!t) throw ErroDeRede("sem resposta");
    const Json lista = json::ler(json::utf8(*t), kProfundidade);
    QList<ResultadoDaBusca> r;
    if (!lista.is_array()) co_return r;
    for (const Json& e : lista) {
        if (!e.is_object()) continue;
        ResultadoDaBusca h;
        // The "modelId" field stands in when "id" is absent. Results without an owner and a slash
        // are dropped below.
        h.id = json::campo(e, "id") ? texto(e, "id") : texto(e, "modelId");
        h.downloads = json::inteiroTruncado(e, "downloads").value_or(0);
        h.likes = json::inteiroTruncado(e, "likes").value_or(0);
        if (const Json* tags = json::campo(e, "tags"); tags && tags->is_array())
            for (const Json& tag : *tags) {
                const QString s = json::formaDeTexto(tag);
                if (s.startsWith(u"license:"_s)) {
                    h.licenca = s.mid(8);
                    break;
                }
            }
        if (h.id.contains(u'/')) r << h;
    }
    co_return r;
}

QCoro::Task<RepositorioHf> CatalogoIaLocal::abrirRepositorio(QString id) {
    // Each segment of the id is percent-encoded: a "?", "#" or ".." in it stays part of the
    // name instead of changing the request.
    const QString base = hostDoHuggingFace() + u"/api/models/"_s + catalogo::segmentosCodificados(id);
    const std::optional<QString> info =
        co_await buscador(base + u"?expand%5B%5D=gated&expand%5B%5D=cardData&expand%5B%5D=tags"_s);
    if (!info) throw ErroDeRede("sem resposta");
    // The service may split a long tree into pages: every page is read, following only
    // https addresses of the same host, up to a bound no repository of models comes near.
    BuscadorDePaginas paginas = buscadorDePaginas;
    // An explicit page fetcher wins. Otherwise the real `buscador` is swapped for its page-aware
    // version, and a replaced one is wrapped as a source of a single page, so that it serves the
    // file tree too.
    if (!paginas) {
        // `target` gives null unless the stored callable has exactly this function pointer type,
        // as with a lambda, hence the test before the comparison.
        const auto* real = buscador.target<QCoro::Task<std::optional<QString>> (*)(QString)>();
        if (real && *real == &CatalogoIaLocal::buscarDeVerdade) {
            paginas = &CatalogoIaLocal::_buscarPaginaDeVerdade;
        } else {
            Buscador b = buscador;
            // `b` is captured by value and the closure lives in `paginas`, which lasts until this
            // coroutine ends, so the capture stays valid through each awaited page.
            paginas = [b](QString e) -> QCoro::Task<std::optional<Pagina>> {
                const std::optional<QString> t = co_await b(std::move(e));
                if (!t) co_return std::nullopt;
                co_return Pagina{*t, std::nullopt};
            };
        }
    }
    const QString hostDaApi = QUrl(hostDoHuggingFace()).host();
    Json arquivos = Json::array();
    std::optional<QString> endereco = base + u"/tree/main?recursive=true"_s;
    for (int n = 0; endereco && n < kMaximoDePaginas; ++n) {
        const std::optional<Pagina> p = co_await paginas(*endereco);
        // One failed page fails the whole call, because a partial tree would lack files without
        // any sign of it.
        if (!p) throw ErroDeRede("sem resposta");
        const Json lista = json::ler(json::utf8(p->texto), kProfundidade);
        if (!lista.is_array()) throw json::ErroDeFormato("árvore de arquivos não é lista");
        for (const Json& e : lista)
            arquivos.push_back(e);
        // Cleared before looking for a next page: without this, a last page with no link would be
        // fetched again until the page bound.
        endereco.reset();
        if (p->proxima) {
            const QUrl proxima(*p->proxima);
            if (proxima.scheme() == u"https"_s && proxima.host() == hostDaApi) endereco = *p->proxima;
        }
    }
    // The pages are joined before parsing so that the parts of a split model listed on different
    // pages still fall into one group and pass the count check.
    co_return catalogo::lerRepositorioHf(id, *info, json::texto(arquivos));
}
