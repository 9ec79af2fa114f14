/*
 * Fetches the store's catalogue over HTTP, turns each JSON entry into an item and works out the
 * state that item may be shown in. Control starts in buscarLojaMcpDetalhado, which checks the base
 * address, awaits the download under a deadline, parses the answer and keeps the entries that pass
 * itemPertenceAoCatalogoMcp. Parsing reports a wrong JSON kind by throwing, and the single catch
 * at the end of the fetch turns that into one error text, so one malformed entry costs the whole
 * list. The state is not stored: estado() derives it from the parsed fields on each call.
 */
#include "core/mcp/mcp_loja.h"

#include "core/base/espera_com_prazo.h"
#include "core/mcp/cerca_mcp.h"
#include "core/rede/transport_http.h"
#include "core/registros/presets.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// A missing key gives an empty text. Unlike CuradoriaMcp::texto, this does not trim and hands a
// value of any JSON kind to formaDeTexto, so callers that compare the result trim it themselves.
QString textoDe(const Json& o, const char* chave) {
    const auto it = o.find(chave);
    return it == o.end() ? QString() : json::formaDeTexto(*it);
}

// Only a JSON true counts: the text "true" and the number 1 both read as false, so a mistyped flag
// stays off.
bool flagDe(const Json& o, const char* chave) {
    const auto it = o.find(chave);
    return it != o.end() && it->is_boolean() && it->get<bool>();
}

// A list key: missing or null is empty; any other kind than a list fails the entry.
const Json* listaDe(const Json& o, const char* chave) {
    const auto it = o.find(chave);
    if (it == o.end() || it->is_null()) return nullptr;
    if (!it->is_array()) throw json::ErroDeFormato(std::string("lista esperada em ") + chave);
    return &*it;
}

// Callers trim and lower-case a slug before looking it up here, so the names in this list must
// stay lower-case.
const QStringList& embutidos() {
    static const QStringList s = {u"lumora_casa"_s,  u"lumora_gmail"_s,  u"lumora_agenda"_s,
                                  u"lumora_drive"_s, u"lumora_github"_s, u"playwright"_s};
    return s;
}

// The match is a search, not a full match: a pattern that must cover the whole text has to bring
// its own ^ and $.
bool bate(const QString& texto, const char* padrao) {
    return QRegularExpression(QString::fromLatin1(padrao)).match(texto).hasMatch();
}

bool dataIso(const QString& t) {
    if (t.isEmpty()) return false;
    // A text with the shape of a plain day is judged by QDate alone: "2025-02-30" has the shape
    // but is no real day, so it is refused without being tried as a date and time.
    if (bate(t, "^\\d{4}-\\d{2}-\\d{2}$")) return QDate::fromString(t, Qt::ISODate).isValid();
    return QDateTime::fromString(t, Qt::ISODateWithMs).isValid() || QDateTime::fromString(t, Qt::ISODate).isValid();
}

} // namespace

FerramentaDaLoja FerramentaDaLoja::fromJson(const Json& v) {
    if (!v.is_object()) throw json::ErroDeFormato("ferramenta da loja não é objeto");
    FerramentaDaLoja f;
    f.nome = textoDe(v, "nome");
    f.descricao = textoDe(v, "descricao");
    // A missing key keeps the default "desconhecido", which escopoRevisado() does not accept, so a
    // tool with no declared access holds back a curated entry.
    if (v.contains("acesso")) f.acesso = textoDe(v, "acesso");
    f.evidencia = textoDe(v, "evidencia");
    return f;
}

bool FerramentaDaLoja::escopoRevisado() const {
    // The access is compared exactly as written in the catalogue: "Leitura" or " leitura" does not
    // pass.
    return (acesso == u"leitura" || acesso == u"escrita" || acesso == u"leitura_escrita") &&
           !evidencia.trimmed().isEmpty();
}

CuradoriaMcp CuradoriaMcp::fromJson(const Json& v) {
    // A value that is not an object leaves the map empty; formato() then gives 0 and homologada()
    // fails at its first check.
    CuradoriaMcp c;
    // nlohmann objects only ever have text keys, so an object is always a record.
    if (v.is_object()) c._mapa = v;
    return c;
}

QString CuradoriaMcp::texto(const char* chave) const {
    const auto it = _mapa.find(chave);
    return it != _mapa.end() && it->is_string() ? json::qs(*it).trimmed() : QString();
}

bool CuradoriaMcp::_flag(const char* chave) const {
    const auto it = _mapa.find(chave);
    return it != _mapa.end() && it->is_boolean() && it->get<bool>();
}

int CuradoriaMcp::formato() const {
    const auto it = _mapa.find("formato");
    // The text "1" and the number 1.0 are not JSON integers and give 0 too, which homologada()
    // refuses.
    if (it == _mapa.end() || !it->is_number_integer()) return 0;
    return int(it->get<qint64>());
}

// A missing field reads as empty or false and so fails its check. Values come trimmed but keep
// their case: " local " passes as a destination, "Local" does not.
bool CuradoriaMcp::homologada() const {
    if (formato() != 1) return false;
    if (estadoAuditoria() != u"homologado") return false;
    if (licencaCodigo().isEmpty() || licencaDocumentacao().isEmpty() || evidenciaLicenca().isEmpty()) return false;
    // The full 40-digit hash is needed; a shortened one is refused.
    if (!bate(commit(), "^[a-fA-F0-9]{40}$")) return false;
    if (artefato().isEmpty()) return false;
    // The "sha256:" prefix is part of the value, so 64 bare hex digits fail.
    if (!bate(integridade(), "^sha256:[a-fA-F0-9]{64}$")) return false;
    const QString d = destino();
    if (d != u"local" && d != u"remoto" && d != u"local_e_remoto") return false;
    if (credencial() != u"nenhuma" && credencial() != u"pessoal") return false;
    const QString r = risco();
    if (r != u"baixo" && r != u"medio" && r != u"alto") return false;
    if (revisor().isEmpty()) return false;
    if (!dataIso(revisadoEm())) return false;
    if (!escopoCompleto() || fonteEscopo().isEmpty()) return false;
    return ensaioRuntime() == u"aprovado" && !evidenciaEnsaio().isEmpty();
}

ItemDaLojaMcp ItemDaLojaMcp::fromJson(const Json& v) {
    if (!v.is_object()) throw json::ErroDeFormato("entrada da loja não é objeto");
    ItemDaLojaMcp i;
    i.slug = textoDe(v, "slug");
    i.nome = textoDe(v, "nome");
    i.descricao = textoDe(v, "descricao");
    i.categoria = textoDe(v, "categoria");
    // Lower-cased here because itemPertenceAoCatalogoMcp compares it exactly. An entry without the
    // key stays "fechada" and is left out of the list.
    if (v.contains("visibilidade")) i.visibilidade = textoDe(v, "visibilidade").trimmed().toLower();
    i.url = textoDe(v, "url");
    i.comando = textoDe(v, "comando");
    i.pacoteNpm = textoDe(v, "pacote_npm");
    i.versaoNpm = textoDe(v, "versao_npm");
    i.binNpm = textoDe(v, "bin_npm");
    // Any other kind than an object is passed over without an error and leaves the lock null, so
    // the item does not count as a managed install.
    if (const auto it = v.find("lock_npm"); it != v.end() && it->is_object()) i.lockNpm = *it;
    i.usaContaDeclarado = flagDe(v, "usa_conta");
    i.recomendado = flagDe(v, "recomendado");
    i.exclusivo = flagDe(v, "exclusivo");
    i.permiteProjetoLocal = flagDe(v, "permite_projeto_local");
    i.permiteProjetoRemoto = flagDe(v, "permite_projeto_remoto");
    if (const Json* fs = listaDe(v, "ferramentas"))
        for (const Json& f : *fs) i.ferramentas << FerramentaDaLoja::fromJson(f);
    i.revisor = textoDe(v, "revisor");
    i.revisadoEm = textoDe(v, "revisado_em");
    if (const Json* ps = listaDe(v, "plataformas"))
        for (const Json& p : *ps) i.plataformas << json::formaDeTexto(p);
    i.requisitos = textoDe(v, "requisitos");
    i.exigeConfiguracao = flagDe(v, "exige_configuracao");
    if (v.contains("estado")) i.estadoDeclarado = textoDe(v, "estado");
    // Presence alone sets the optional: "curadoria": null gives an empty record, which sends
    // estado() down the strict path to "em_implementacao". Without the key the entry is judged by
    // its declared state.
    if (const auto it = v.find("curadoria"); it != v.end()) i.curadoria = CuradoriaMcp::fromJson(*it);
    i.candidato = flagDe(v, "candidato");
    return i;
}

// The checks run from the top and the first that fails decides. The two on a missing curation must
// come first, since the later ones read through the optional.
QString ItemDaLojaMcp::estado() const {
    const QString emImplementacao = u"em_implementacao"_s;
    if (candidato && !curadoria) return emImplementacao;
    if (!curadoria) return naoRevisadoSeSolto(estadoDeclarado);
    if (!curadoria->homologada() || usaContaDeclarado) return emImplementacao;
    if (ferramentas.isEmpty()) return emImplementacao;
    for (const FerramentaDaLoja& f : ferramentas)
        if (!f.escopoRevisado()) return emImplementacao;
    // The curated destination must cover the way the item runs: a local item with "remoto" or a
    // remote one with "local" is held back, while "local_e_remoto" suits both.
    const QString destino = curadoria->destino();
    if (local() && destino == u"remoto") return emImplementacao;
    if (!local() && destino == u"local") return emImplementacao;
    // A range or tag such as "^1.2.0" or "latest" could bring in a release other than the curated
    // one, so it holds the item back.
    if (local() && !pacoteNpm.isEmpty() && !mcp_loja::versaoExata(versaoNpm)) return emImplementacao;
    // Folds the spellings of one slug together: "Chrome-DevTools-MCP" becomes
    // "chrome_devtools_mcp" and meets the extra rule below, which wants both switches recorded as
    // off.
    const QString s = slug.trimmed().toLower().replace(u'-', u'_');
    if (s == u"chrome_devtools" || s == u"chrome_devtools_mcp")
        return curadoria->telemetriaDesligada() && curadoria->cruxDesligado()
                   ? naoRevisadoSeSolto(estadoDeclarado)
                   : emImplementacao;
    return naoRevisadoSeSolto(estadoDeclarado);
}

QString ItemDaLojaMcp::naoRevisadoSeSolto(const QString& estado) const {
    // A command line from the catalogue is code run here at every start: only the managed
    // install (an exact version, checked before it runs) counts as reviewed.
    if (estado == u"disponivel" && local() && !instalacaoNpmGerenciada())
        return QString::fromUtf16(mcp_loja::kNaoRevisado);
    return estado;
}

bool ItemDaLojaMcp::instalacaoNpmGerenciada() const {
    // Without the reviewed lock, npm would pick the dependencies' versions at install time:
    // that is no reviewed install.
    return !comando.isEmpty() && !pacoteNpm.isEmpty() && !versaoNpm.isEmpty() && !binNpm.isEmpty() &&
           lockNpm.is_object();
}

// True only for a remote, uncurated entry with a built-in slug and an https address on one of the
// house's MCP hosts; the declared flag alone is not enough.
bool ItemDaLojaMcp::usaConta() const {
    if (!usaContaDeclarado || curadoria || local()) return false;
    const QString s = slug.trimmed().toLower();
    if (s == u"playwright" || !embutidos().contains(s)) return false;
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || u.scheme() != u"https" || !u.userInfo().isEmpty()) return false;
    if (!presets::hostsDoMcpDaCasa().contains(u.host().toLower())) return false;
    // QUrl gives -1 when the address names no port, which for https means 443.
    return u.port() == -1 || u.port() == 443;
}

// An item that lists no platforms is compatible with none.
bool ItemDaLojaMcp::compativelCom(const QString& plataforma) const {
    const QString alvo = plataforma.trimmed().toLower();
    for (const QString& p : plataformas)
        if (p.trimmed().toLower() == alvo) return true;
    return false;
}

namespace mcp_loja {

bool versaoExata(const QString& versao) {
    // "1.2.3" and "1.2.3-beta.1+7" match; "1.2", "v1.2.3" and an empty text do not.
    static const QRegularExpression semver(
        u"^\\d+\\.\\d+\\.\\d+(?:-[0-9A-Za-z.-]+)?(?:\\+[0-9A-Za-z.-]+)?$"_s);
    // ASCII digits only: \d in Unicode mode would also take other scripts' digits.
    for (const QChar c : versao)
        if (c.unicode() > 0x7f) return false;
    return semver.match(versao).hasMatch();
}

bool itemPertenceAoCatalogoMcp(const ItemDaLojaMcp& item) {
    return item.visibilidade == u"publica" && !embutidos().contains(item.slug.trimmed().toLower());
}

QString plataformaDesteAparelho() {
    return u"linux"_s;
}

namespace {

QCoro::Task<QByteArray> baixarCatalogo(QUrl url, QNetworkAccessManager* dado) {
    // Declared before the response so that it is destroyed after it: a client made here must live
    // until the body has been read.
    std::unique_ptr<QNetworkAccessManager> proprio;
    QNetworkAccessManager* cliente = dado;
    if (!cliente) {
        proprio = transport::newClient();
        cliente = proprio.get();
    }
    transport::PedidoHttp pedido(url, "GET");
    // This limits the wait for the headers; the caller's comPrazo bounds the download as a whole,
    // body included.
    pedido.limiteCabecalhoMs = kPrazoMs;
    auto resposta = co_await transport::sendOrThrow(*cliente, std::move(pedido));
    if (resposta->status() >= 400) throw json::ErroDeFormato("status");
    QByteArray corpo = co_await resposta->corpo();
    co_return corpo;
}

} // namespace

QCoro::Task<ResultadoLojaMcp> buscarLojaMcpDetalhado(QString baseUrl, QNetworkAccessManager* cliente) {
    const QString falha = u"Não foi possível carregar o catálogo MCP"_s;
    try {
        const QUrl base(baseUrl.trimmed(), QUrl::StrictMode);
        if (!base.isValid() || base.host().isEmpty()) throw json::ErroDeFormato("base");
        // The catalogue says what runs here: a plain-http answer could be anyone's on the way.
        const QString esquema = base.scheme().toLower();
        if (esquema != u"https" && !(esquema == u"http" && CercaMcp::ehDaPropriaMaquina(base.host())))
            throw json::ErroDeFormato("esquema");
        QUrl url;
        url.setScheme(base.scheme());
        url.setHost(base.host());
        if (base.port() != -1) url.setPort(base.port());
        url.setPath(u"/mcp/catalogo.json"_s);
        QCoro::Task<QByteArray> baixando = baixarCatalogo(url, cliente);
        const auto corpo = co_await espera_com_prazo::comPrazo(std::move(baixando), kPrazoMs);
        if (!corpo) throw json::ErroDeFormato("prazo");
        const Json raiz = json::ler(*corpo);
        if (!raiz.is_object()) throw json::ErroDeFormato("não é objeto");
        ResultadoLojaMcp r;
        // A missing or null "servidores" is an empty catalogue, not an error.
        if (const Json* lista = listaDe(raiz, "servidores"))
            for (const Json& entrada : *lista) {
                ItemDaLojaMcp item = ItemDaLojaMcp::fromJson(entrada);
                if (itemPertenceAoCatalogoMcp(item)) r.itens << std::move(item);
            }
        co_return r;
    } catch (...) {
        // Items read before the failure are dropped with it, and the short texts thrown above do
        // not reach the caller.
        co_return ResultadoLojaMcp{{}, falha};
    }
}

} // namespace mcp_loja
