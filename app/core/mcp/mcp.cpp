/*
 * Keeps the list of MCP servers, opens a channel to those that are switched on and runs their
 * tools for the model. A server's slug is the key that ties together its record, vault entries,
 * channel, tool list, failure text and state. Records are loaded first and connected afterwards;
 * each connection attempt takes a number, and after a suspension its result counts only while that
 * number is current. Tool lists become specs with full names, which are offered per conversation
 * and later split again to find the server to call. Changes made by the person are stored and
 * queued for the account, while records arriving from the account are merged without accepting a
 * command line.
 */
#include "core/mcp/mcp.h"

#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/relogio.h"
#include "core/mcp/canal_mcp.h"
#include "core/mcp/cerca_mcp.h"
#include "core/mcp/estado_mcp.h"
#include "core/permissoes/permissoes.h"
#include "core/portas/transport_tipos.h"
#include "core/projetos/casa_lumora.h"
#include "core/texto/credencial_na_url.h"
#include "core/texto/idioma.h"
#include "data/store.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <chrono>

using namespace Qt::StringLiterals;

namespace {

// An address's credentials that no longer belong to any record; a vault that fails to forget
// them is noted, never the person's failure.
QCoro::Task<> apagarUrlIgnorando(AnfitriaoDoMcp& anfitriao, QString slug) {
    try {
        co_await anfitriao.store().apagarUrlMcp(slug);
    } catch (...) {
        depuracao::escrever(u"[mcp] não apaguei a credencial do endereço de "_s + slug);
    }
}

// The timer's period and the age at which a tool list counts as old are the same ten minutes, in
// milliseconds and in microseconds: change both together.
constexpr qint64 kReleituraMs = 600'000;
constexpr qint64 kReleituraUs = 600'000'000;
// The most pages read in one listing, so a server that sends a next cursor forever cannot keep the
// loop running.
constexpr int kPaginasDeFerramentas = 20;

std::runtime_error falhaMcp(const QString& texto) {
    return std::runtime_error(texto.toStdString());
}

QString textoDaFalha(std::exception_ptr e) {
    return depuracao::textoDoErro(e);
}

QString semExcecao(QString texto) {
    // The prefix is exactly 11 characters with its space, so "Exception: sem rede" becomes "sem
    // rede". An occurrence further inside the text stays.
    if (texto.startsWith(u"Exception: ")) texto.remove(0, 11);
    return texto;
}

QString formaDe(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

} // namespace

// ---- Records

QString ServidorMcp::slug() const {
    // A stored slug wins over the name, which is what lets a server be renamed without losing its
    // token, channel and tools.
    if (!slugGravado.isEmpty()) return slugGravado;
    static const QRegularExpression fora(QStringLiteral("[^a-z0-9]+"));
    QString s = nome.toLower();
    // A whole run of other characters becomes one underscore, and the edges are then trimmed: "Meu
    // Servidor (2)" gives "meu_servidor_2_" and then "meu_servidor_2". A name without any plain
    // letter or digit gives an empty slug, which adicionar refuses.
    s.replace(fora, QStringLiteral("_"));
    while (s.startsWith(QLatin1Char('_')))
        s.remove(0, 1);
    while (s.endsWith(QLatin1Char('_')))
        s.chop(1);
    return s;
}

qint64 mcp_fila::novoId(const std::vector<Json>& fila) {
    // Microseconds identify an operation; two queued in the same one must still differ.
    qint64 id = relogio::agoraUs();
    // Going above every id in the queue also covers a clock that was set back: with the clock at
    // 1000 and a queued id of 1005, the new id is 1006. Ids that are not numbers are passed over.
    for (const Json& op : fila)
        if (const Json* v = json::campo(op, "id"); v && v->is_number())
            id = std::max(id, json::inteiroTruncado(op, "id").value_or(0) + 1);
    return id;
}

bool ServidorMcp::processoLocal() const {
    // A reference counts as a process although it has no command here: it stands for one that runs
    // on another device.
    return !comando.isEmpty() || referenciaLocal;
}

ServidorMcp ServidorMcp::comToken(const QString& novo) const {
    ServidorMcp s = *this;
    // The slug is fixed at this point, so a later change of name cannot derive another one.
    s.slugGravado = slug();
    s.token = novo;
    // An empty token leaves the flag as it was. A record that says its token is in the vault while
    // none came back can thus be told from one that needs no token.
    if (!novo.isEmpty()) s.tokenNoCofre = true;
    return s;
}

ServidorMcp ServidorMcp::comNome(const QString& novo) const {
    ServidorMcp s = *this;
    // The slug must be fixed before the name changes; the other way round it would be derived from
    // the new name, and everything kept under the old slug would be orphaned.
    s.slugGravado = slug();
    s.nome = novo;
    return s;
}

Json ServidorMcp::toJson() const {
    // The token's text is not written, just whether there is one, and the address goes without its
    // credentials. Both secrets live in the vault and are joined to the record again by carregar.
    Json j = Json::object();
    j["nome"] = json::js(nome);
    j["slug"] = json::js(slug());
    if (!url.isEmpty()) j["url"] = json::js(credencial_na_url::semCredencial(url));
    // The flag is also set when the credentials are in the address right now, because the line
    // above has just removed them from what is stored.
    if (urlNoCofre || credencial_na_url::temCredencial(url)) j["url_no_cofre"] = true;
    j["token_no_cofre"] = temToken();
    if (!comando.isEmpty()) j["comando"] = json::js(comando);
    if (!versaoCatalogo.isEmpty()) j["versao_catalogo"] = json::js(versaoCatalogo);
    if (processoLocal()) j["tipo_execucao"] = "processo_local";
    if (referenciaLocal) j["referencia_local"] = true;
    if (!aparelhoOrigem.isEmpty()) j["aparelho_origem"] = json::js(aparelhoOrigem);
    j["ligado"] = ligado;
    j["exclusivo"] = exclusivo;
    j["permite_projeto_local"] = permiteProjetoLocal;
    j["permite_projeto_remoto"] = permiteProjetoRemoto;
    j["timeout_ferramenta_segundos"] = timeoutFerramentaSegundos;
    return j;
}

ServidorMcp ServidorMcp::fromJson(const Json& o) {
    // Only a real JSON boolean of the wanted value counts. A missing field or the text "true"
    // gives false, so each flag below falls to the default its expression chooses.
    auto exatamente = [&](const char* chave, bool valor) {
        const Json* v = json::campo(o, chave);
        return v && v->is_boolean() && v->get<bool>() == valor;
    };
    ServidorMcp s;
    s.nome = formaDe(o, "nome");
    s.slugGravado = formaDe(o, "slug");
    s.url = formaDe(o, "url");
    s.urlNoCofre = exatamente("url_no_cofre", true);
    s.token = formaDe(o, "token");
    // When the flag is present it decides alone; without it, a token written in the record itself
    // is what sets it.
    s.tokenNoCofre = json::campo(o, "token_no_cofre") ? exatamente("token_no_cofre", true) : !s.token.isEmpty();
    s.comando = formaDe(o, "comando");
    s.versaoCatalogo = formaDe(o, "versao_catalogo");
    s.tipoExecucao = formaDe(o, "tipo_execucao");
    // A process record without a command has nothing to start here, so it is read as a reference
    // even if it does not say so.
    s.referenciaLocal =
        exatamente("referencia_local", true) || (s.tipoExecucao == u"processo_local" && s.comando.isEmpty());
    s.aparelhoOrigem = formaDe(o, "aparelho_origem");
    // On unless the record says false outright, unlike the other flags, which are off unless it
    // says true.
    s.ligado = !exatamente("ligado", false);
    s.exclusivo = exatamente("exclusivo", true);
    s.permiteProjetoLocal = exatamente("permite_projeto_local", true);
    s.permiteProjetoRemoto = exatamente("permite_projeto_remoto", true);
    bool inteiro = false;
    // The value is read through its text, so a number and a numeric string both work. A missing
    // field or text that is no integer gives 300 seconds.
    const int t = formaDe(o, "timeout_ferramenta_segundos").toInt(&inteiro);
    s.timeoutFerramentaSegundos = inteiro ? t : 300;
    return s;
}

Json ServidorMcp::paraSincronia(const QString& idAparelho) const {
    // A remote server has nothing bound to this device, so its stored form, already without
    // secrets, is what is sent.
    if (!processoLocal()) return toJson();
    // A reference: neither the command line nor the address leaves the device.
    Json j = Json::object();
    j["nome"] = json::js(nome);
    j["slug"] = json::js(slug());
    j["tipo_execucao"] = "processo_local";
    if (!versaoCatalogo.isEmpty()) j["versao_catalogo"] = json::js(versaoCatalogo);
    j["referencia_local"] = true;
    // The first origin is kept: a reference received from another device and sent on again still
    // names that device, and this one is named only when no origin is known.
    j["aparelho_origem"] = json::js(aparelhoOrigem.isEmpty() ? idAparelho : aparelhoOrigem);
    j["ligado"] = ligado;
    j["exclusivo"] = exclusivo;
    j["permite_projeto_local"] = permiteProjetoLocal;
    j["permite_projeto_remoto"] = permiteProjetoRemoto;
    j["timeout_ferramenta_segundos"] = timeoutFerramentaSegundos;
    return j;
}

QString FerramentaMcp::tituloAmigavel() const {
    // A missing title and one made of spaces are treated alike: the name is made readable instead.
    const QString t = titulo ? titulo->trimmed() : QString();
    return t.isEmpty() ? mcp::nomeLegivelDeFerramentaMcp(nome) : t;
}

QString FerramentaMcp::nomeCompleto() const {
    // Server "notas" with tool "ler" gives "mcp__notas__ler". executar splits this form again at
    // the double underscores, so the two must change together.
    return u"mcp__"_s + slugDoServidor + u"__"_s + nome;
}

QString mcp::nomeLegivelDeFerramentaMcp(const QString& nome) {
    static const QRegularExpression camelo(u"([a-z0-9])([A-Z])"_s);
    static const QRegularExpression separadores(u"[_\\-.:/]+"_s);
    static const QRegularExpression brancos(u"\\s+"_s);
    QString s = nome;
    // Words are parted while the capitals are still there, since lowering first would erase the
    // boundaries: "getUserById" becomes "get User By Id" and ends as "Get user by id". Separators
    // then become spaces, so "listar_arquivos-v2" ends as "Listar arquivos v2".
    s.replace(camelo, u"\\1 \\2"_s);
    s.replace(separadores, u" "_s);
    s = s.trimmed();
    s.replace(brancos, u" "_s);
    s = s.toLower();
    // A name made only of separators has nothing left to show and is given back unchanged; this
    // also keeps the index below valid.
    if (s.isEmpty()) return nome;
    s[0] = s[0].toUpper();
    return s;
}

bool mcp::_ferramentaSumiu(const QString& texto) {
    // Servers word this failure freely, so it is recognised by its text in English or Portuguese.
    // The distance limits and the ban on line breaks keep a long answer that mentions a tool in
    // one place and "not found" far away from matching.
    static const QRegularExpression padrao(
        u"unknown tool|no such tool|tool[^\\n]{0,80}not found|not found[^\\n]{0,20}tool|"
        u"ferramenta[^\\n]{0,80}n[ãa]o (existe|encontrada)"_s,
        QRegularExpression::CaseInsensitiveOption);
    return padrao.match(texto).hasMatch();
}

// ---- The registry

Mcp::Mcp(AnfitriaoDoMcp& anfitriao, EstadosMcp& estados) : _anfitriao(anfitriao), _estados(estados) {}

Mcp::~Mcp() = default;

void Mcp::pararTudo() {
    // The channels are dropped without waiting for them to close; fecharTodos is the one that
    // waits. The timer goes too, and acordar creates it again.
    _canais.clear();
    _releitura.reset();
    // Every connection count goes: an attempt still under way is no longer the current one.
    _estados.reiniciar();
}

QList<ServidorMcp> Mcp::externos() const {
    QList<ServidorMcp> lista;
    // The house's own server is left out; the others keep the order of the list.
    for (const ServidorMcp& s : _servidores)
        if (s.slug() != kSlugDaCasa) lista << s;
    return lista;
}

std::optional<ServidorMcp> Mcp::porSlug(const QString& slug) const {
    // A copy is returned, so a caller can hold it across a suspension while the list changes.
    for (const ServidorMcp& s : _servidores)
        if (s.slug() == slug) return s;
    return std::nullopt;
}

void Mcp::registrar(ServidorMcp servidor) {
    for (ServidorMcp& s : _servidores)
        if (s.slug() == servidor.slug()) {
            // The record is replaced in its place, so the order stays and a slug appears once.
            // Neither this nor the append below writes to the store.
            s = std::move(servidor);
            _estados.avisar();
            return;
        }
    _servidores << std::move(servidor);
    _estados.avisar();
}

EstadoMcp Mcp::estadoDe(const ServidorMcp& servidor) const {
    return _estadoDe(servidor, servidor.slug());
}

EstadoMcp Mcp::_estadoDe(const ServidorMcp& servidor, const QString& slug) const {
    // The order decides what is shown: a reference cannot run here whatever else is known, a
    // failure text outranks the switch, and only a server that is on and has no failure shows its
    // connection's state. The slug is passed in so that loops which already have it do not derive
    // it again.
    if (servidor.referenciaLocal) return EstadoMcp::incompativel;
    if (!_falhas.value(slug).isEmpty()) return EstadoMcp::erro;
    if (!servidor.ligado) return EstadoMcp::desligado;
    return _estados.guardado(slug);
}

QList<FerramentaMcp> Mcp::ferramentasDe(const ServidorMcp& servidor) const {
    return _ferramentas.value(servidor.slug());
}

QStringList Mcp::nomesDasFerramentasDe(const ServidorMcp& servidor) const {
    QStringList nomes;
    for (const FerramentaMcp& f : _ferramentas.value(servidor.slug()))
        nomes << f.nome;
    return nomes;
}

bool Mcp::anuncia(const ServidorMcp& servidor, const char* capacidade) const {
    return _anuncia(servidor.slug(), capacidade);
}

bool Mcp::_anuncia(const QString& slug, const char* capacidade) const {
    const auto canal = _canais.value(slug);
    // Without a channel nothing is announced, so a server that is not connected offers neither
    // resources nor prompts.
    return canal && canal->capacidades.is_object() && canal->capacidades.contains(capacidade);
}

namespace {

// One tools/list page into records; a malformed page throws.
QList<FerramentaMcp> ferramentasDaPagina(const QString& slug, const Json& resultado) {
    QList<FerramentaMcp> lista;
    const Json* tools = json::campo(resultado, "tools");
    if (!tools) return lista;
    if (!tools->is_array()) throw falhaMcp(u"Resposta de tools/list inválida: \"tools\" não é uma lista."_s);
    for (const Json& t : *tools) {
        // An entry that is no object is skipped and the rest stays usable, but an object whose
        // schema or annotations have the wrong type rejects the whole page.
        if (!t.is_object()) continue;
        const Json* esquema = json::campo(t, "inputSchema");
        const Json* anotacoes = json::campo(t, "annotations");
        if ((esquema && !esquema->is_object()) || (anotacoes && !anotacoes->is_object()))
            throw falhaMcp(u"Resposta de tools/list inválida: ferramenta malformada."_s);
        FerramentaMcp f;
        f.slugDoServidor = slug;
        const Json* nome = json::campo(t, "name");
        f.nome = nome ? json::formaDeTexto(*nome) : u"null"_s;
        f.descricao = formaDe(t, "description");
        // Without a schema the tool is described as an object with no properties, so a spec still
        // has valid parameters.
        f.inputSchema = esquema ? *esquema : Json{{"type", "object"}, {"properties", Json::object()}};
        const Json a = anotacoes ? *anotacoes : Json::object();
        const Json* destrutiva = json::campo(a, "destructiveHint");
        const Json* confirmacao = json::campo(t, "x-lumora-confirmation");
        // Either mark is enough to ask for confirmation, the protocol's destructive hint or the
        // extension field. Values other than a true boolean count as no mark.
        f.pedeConfirmacao = (destrutiva && destrutiva->is_boolean() && destrutiva->get<bool>()) ||
                            (confirmacao && confirmacao->is_boolean() && confirmacao->get<bool>());
        const Json* titulo = json::campo(t, "title");
        // The tool's own title comes before the one in its annotations, and a blank one is left
        // unset so that tituloAmigavel falls back to the name.
        if (!titulo) titulo = json::campo(a, "title");
        if (titulo && titulo->is_string() && !json::qs(*titulo).trimmed().isEmpty())
            f.titulo = json::qs(*titulo).trimmed();
        lista << std::move(f);
    }
    return lista;
}

} // namespace

void Mcp::definirFerramentas(const QString& slug, Json ferramentas) {
    // Tools given from inside the app go through the same parsing as a server's page. Anything
    // that is not a list counts as an empty one, and the server becomes ready without a channel.
    _guardarFerramentas(slug, ferramentasDaPagina(slug, Json{{"tools", ferramentas.is_array() ? ferramentas : Json::array()}}));
    _listadasEmUs[slug] = relogio::agoraUs();
    _estados.definir(slug, EstadoMcp::pronto);
}

QString Mcp::assinaturaParaTeste(const QList<FerramentaMcp>& lista) {
    QStringList partes;
    partes.reserve(lista.size());
    for (const FerramentaMcp& f : lista)
        partes << f.nome + QChar(0) + f.descricao + QChar(0) + json::texto(f.inputSchema);
    return partes.join(QChar(1));
}

bool Mcp::mesmaAssinaturaParaTeste(const QList<FerramentaMcp>& a, const QList<FerramentaMcp>& b) {
    // The pieces of `assinaturaParaTeste` compared one by one, without writing either list out: a
    // re-read of large schemas stays cheap and stops at the first difference.
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const FerramentaMcp& x = a[i];
        const FerramentaMcp& y = b[i];
        if (x.nome != y.nome || x.descricao != y.descricao) return false;
        // The cheap comparison goes first, and the full JSON is compared only when it does not
        // already prove the schemas the same. Title and confirmation are left out of the
        // comparison because the specs do not use them.
        if (!x.inputSchema.mesmoQue(y.inputSchema) && !(x.inputSchema.json() == y.inputSchema.json())) return false;
    }
    return true;
}

void Mcp::_guardarFerramentas(const QString& slug, QList<FerramentaMcp> lista, bool mesmaAssinatura) {
    // The list is stored even when its signature did not change, since the title or the
    // confirmation mark may have. The built specs are dropped only on a change; keeping them lets
    // especsPara recognise its last offer.
    _ferramentas.insert(slug, std::move(lista));
    if (!mesmaAssinatura) _especs.remove(slug);
}

// ---- Stored list

QCoro::Task<> Mcp::_gravar() {
    // Two documents come from one pass over the list: the full records for the store and a
    // portrait with just names, kinds and flags, without address or command. Both are complete
    // before the first suspension, so a change made while the store writes cannot mix into them.
    Json lista = Json::array();
    Json retrato = Json::array();
    for (const ServidorMcp& s : std::as_const(_servidores)) {
        lista.push_back(s.toJson());
        Json r = Json::object();
        r["nome"] = json::js(s.nome);
        r["slug"] = json::js(s.slug());
        r["tipo"] = s.processoLocal() ? "processo_local" : "remoto";
        r["ligado"] = s.ligado;
        r["executavel_neste_aparelho"] = !s.referenciaLocal;
        if (!s.aparelhoOrigem.isEmpty()) r["aparelho_origem"] = json::js(s.aparelhoOrigem);
        retrato.push_back(std::move(r));
    }
    // The store is awaited and its failure reaches the caller. The portrait is written in the
    // background, and its failure is only noted.
    co_await _anfitriao.store().setServidoresMcp(json::texto(lista));
    assincrono::soltar(CasaLumora::gravarRetrato(u"mcps"_s, u"servidores.json"_s,
                                                 QString::fromStdString(retrato.dump(2))),
                       u"[mcp] retrato: "_s);
    _estados.avisar();
}

void Mcp::carregar() {
    // Failures and states belong to the records being replaced, so they go first. Missing, blank
    // or unreadable text leaves an empty list instead of throwing.
    _servidores.clear();
    _falhas.clear();
    _estados.reiniciarEstados();
    Store& store = _anfitriao.store();
    const std::optional<QString> texto = store.servidoresMcp();
    if (texto && !texto->trimmed().isEmpty()) {
        const auto lida = json::tentarLer(*texto);
        if (lida && lida->is_array()) {
            for (const Json& o : *lida) {
                // The first entry that is no object ends the reading; the records before it stay.
                if (!o.is_object()) break;
                ServidorMcp s = ServidorMcp::fromJson(o);
                // Besides joining the token, this fixes the slug under which the vault is asked
                // for the address next.
                s = s.comToken(store.tokensMcp().value(s.slug()));
                // The address's credentials come back from the vault while it is the same address.
                const auto completa = store.urlsMcp().constFind(s.slug());
                if (completa != store.urlsMcp().cend())
                    s.url = credencial_na_url::comCredencial(s.url, *completa);
                // The record says its address has credentials in the vault, yet none were joined:
                // the vault has no entry, or its entry did not fit this address.
                const bool semUrl = s.urlNoCofre && !credencial_na_url::temCredencial(s.url);
                // The record stays in the list with an error, so the person can see which server
                // needs its credential again.
                if ((s.tokenNoCofre && s.token.isEmpty()) || semUrl) {
                    _falhas.insert(s.slug(), QString::fromUtf16(kSemCredencial));
                    _estados.definir(s.slug(), EstadoMcp::erro);
                }
                _servidores << std::move(s);
            }
        }
    }
    _estados.avisar();
}

void Mcp::acordar() {
    // Each connection runs on its own, so a slow server does not hold up the others, and its
    // failure ends in that server's state.
    for (const ServidorMcp& s : std::as_const(_servidores))
        if (s.ligado && !s.referenciaLocal) assincrono::soltar(conectar(s), u"[mcp] conexão: "_s);
    // The timer is created once: calling this again asks for the connections anew but does not add
    // a second re-read.
    if (!_releitura) {
        _releitura = std::make_unique<relogio::Temporizador>();
        _releitura->setRepetir(true);
        connect(_releitura.get(), &relogio::Temporizador::disparou, this, &Mcp::relerFerramentasSeVelhas);
        _releitura->iniciar(kReleituraMs);
    }
}

// ---- Channels

void Mcp::_desconectar(const QString& slug) {
    // The channel leaves the table before it starts to close, so from here on no call picks it and
    // its late notifications are ignored by _aoAvisar.
    auto canal = _canais.take(slug);
    if (!canal) return;
    // The closing task holds the channel until its process is over; shutdown waits for it.
    ++_fechamentos;
    // Channel and owner are parameters, not captures: a coroutine keeps its parameters in its own
    // frame, while captures would die with this lambda at the end of the function.
    auto fechar = [](std::shared_ptr<CanalMcp> c, Mcp* mcp) -> QCoro::Task<> {
        struct Contagem {
            Mcp* mcp;
            // Counting down in the destructor covers a close that throws as well. Otherwise the
            // count would stay above zero and fecharTodos would wait to its limit.
            ~Contagem() { --mcp->_fechamentos; }
        } contagem{mcp};
        co_await c->fechar();
    };
    assincrono::soltar(fechar(std::move(canal), this), u"[mcp] fechar: "_s);
}

void Mcp::_esquecerConexao(const QString& slug) {
    // Everything remembered about the connection goes, while the record and its vault entries
    // stay: removing those is up to the caller.
    _desconectar(slug);
    _falhas.remove(slug);
    _ferramentas.remove(slug);
    _especs.remove(slug);
    _listadasEmUs.remove(slug);
    _estados.esquecer(slug);
}

QCoro::Task<> Mcp::conectar(ServidorMcp pedido) {
    // The record in the list is preferred to the one handed over, which may be a copy made before
    // a change. One that is not in the list is used as given.
    const std::optional<ServidorMcp> achado = porSlug(pedido.slug());
    const ServidorMcp servidor = achado ? *achado : pedido;
    if (!servidor.ligado || servidor.referenciaLocal) co_return;
    const QString slug = servidor.slug();
    EstadosMcp& estados = _estados;
    // The old channel goes first, and only then does this attempt take its number. Taking the
    // number is what makes earlier attempts still in their handshake stale.
    _desconectar(slug);
    const qint64 geracao = estados.novaConexao(slug);
    _falhas.remove(slug);
    estados.definir(slug, EstadoMcp::conectando);
    Q_EMIT conexaoPedida(slug);

    std::shared_ptr<CanalMcp> canal;
    // The deleter hands the deletion to the event loop, so a channel whose last holder lets go
    // inside one of its own callbacks is not destroyed while that callback runs.
    if (servidor.local())
        canal.reset(new CanalProcessoMcp(servidor), [](CanalMcp* c) { c->deleteLater(); });
    else
        canal.reset(new CanalHttpMcp(servidor), [](CanalMcp* c) { c->deleteLater(); });
    // The callback holds a plain pointer just to compare identities. A shared one would make the
    // channel own itself through its callback, and it would never be freed.
    const CanalMcp* identidade = canal.get();
    canal->aoNotificar = [this, slug, identidade](const QString& metodo) { _aoAvisar(slug, identidade, metodo); };

    // A failure is carried out of the handler because co_await is not allowed inside a catch, and
    // the cleanup below has to wait for the channel to close.
    std::exception_ptr falha;
    QList<FerramentaMcp> lista;
    try {
        co_await canal->abrir();
        // A later attempt, a removal or a switch-off took over during the handshake.
        if (estados.conexaoAtual(slug, geracao)) {
            // Registered before the tools are listed, so a notification arriving during the
            // listing is recognised as coming from the current channel.
            _canais.insert(slug, canal);
            lista = co_await _listarFerramentas(servidor, canal);
        }
    } catch (...) {
        falha = std::current_exception();
    }
    // Checked again because the listing suspends too. The table entry is removed only if it still
    // holds this channel, since a newer attempt may already have put its own there.
    if (!estados.conexaoAtual(slug, geracao)) {
        // Displaced: its channel (and process) must not linger.
        if (_canais.value(slug) == canal) _canais.remove(slug);
        co_await canal->fechar();
        co_return;
    }
    // A failed listing counts like a failed handshake. The channel leaves the table first and its
    // closing is awaited, and the reason is kept for _canalDe and adicionar, because this method
    // does not throw it.
    if (falha) {
        _canais.remove(slug);
        _falhas.insert(slug, semExcecao(textoDaFalha(falha)));
        co_await canal->fechar();
        estados.definir(slug, EstadoMcp::erro);
        co_return;
    }
    // Tools and reading time are in place before the state becomes ready, so whoever reacts to the
    // state finds the list.
    _guardarFerramentas(slug, std::move(lista));
    _listadasEmUs.insert(slug, relogio::agoraUs());
    estados.definir(slug, EstadoMcp::pronto);
}

QCoro::Task<QList<FerramentaMcp>> Mcp::_listarFerramentas(ServidorMcp servidor, std::shared_ptr<CanalMcp> canal) {
    QList<FerramentaMcp> lista;
    QString cursor;
    // The first request has no cursor and each later one sends the cursor of the page before. A
    // missing, empty or non-text cursor ends the reading; so does the page limit, without an
    // error. If one page fails the whole listing throws, so no partial list replaces a complete
    // one.
    for (int pagina = 0; pagina < kPaginasDeFerramentas; ++pagina) {
        Json params = Json::object();
        if (pagina > 0) params["cursor"] = json::js(cursor);
        const Json resultado = co_await canal->chamar(u"tools/list"_s, params);
        lista << ferramentasDaPagina(servidor.slug(), resultado);
        const Json* proximo = json::campo(resultado, "nextCursor");
        if (!proximo || !proximo->is_string() || json::qs(*proximo).isEmpty()) break;
        cursor = json::qs(*proximo);
    }
    co_return lista;
}

QCoro::Task<> Mcp::_atualizarFerramentas(QString slug, std::shared_ptr<CanalMcp> canal) {
    const std::optional<ServidorMcp> servidor = porSlug(slug);
    // The server may have been removed since the re-read was asked for.
    if (!servidor || !canal) co_return;
    QList<FerramentaMcp> lista;
    try {
        lista = co_await _listarFerramentas(*servidor, canal);
    } catch (...) {
        // A failed re-read keeps the old list and leaves its time untouched, so the next tick of
        // the timer tries again.
        depuracao::escrever(u"[mcp "_s + slug + u"] releitura das ferramentas falhou: "_s +
                            semExcecao(textoDaFalha(std::current_exception())));
        co_return;
    }
    // The channel was replaced or removed while the pages were on their way, so this list belongs
    // to a connection that is over.
    if (_canais.value(slug) != canal) co_return;
    _listadasEmUs.insert(slug, relogio::agoraUs());
    // Compared before the list is stored, because storing overwrites the old one. Screens are told
    // only when name, description, schema or the number of tools differs.
    const bool mudou = !mesmaAssinaturaParaTeste(_ferramentas.value(slug), lista);
    _guardarFerramentas(slug, std::move(lista), !mudou);
    if (mudou) _estados.avisar();
}

void Mcp::_aoAvisar(const QString& slug, const CanalMcp* canal, const QString& metodo) {
    const auto registrado = _canais.value(slug);
    // A notification from a channel that is no longer registered under the slug is dropped, so an
    // old process cannot trigger a reading on its successor.
    if (registrado.get() != canal || !canal) return;
    // A changed tool list is read again at once. Resources and prompts have no list stored here,
    // so a notice is enough for them.
    if (metodo == u"notifications/tools/list_changed")
        assincrono::soltar(_atualizarFerramentas(slug, registrado), u"[mcp] releitura: "_s);
    else if (metodo == u"notifications/resources/list_changed" || metodo == u"notifications/prompts/list_changed")
        _estados.avisar();
}

void Mcp::relerFerramentasSeVelhas() {
    const qint64 agora = relogio::agoraUs();
    // The loop walks a copy, because the re-reads it starts may change the table.
    const auto canais = _canais;
    for (auto it = canais.cbegin(); it != canais.cend(); ++it) {
        const auto listada = _listadasEmUs.constFind(it.key());
        // Age is checked at the timer's ticks, not exactly at ten minutes: a list read four
        // minutes before a tick is skipped and read at the next one, when it is fourteen minutes
        // old. A list without a recorded time counts as old.
        if (listada == _listadasEmUs.cend() || agora - *listada >= kReleituraUs)
            assincrono::soltar(_atualizarFerramentas(it.key(), it.value()), u"[mcp] releitura: "_s);
    }
}

QCoro::Task<> Mcp::fecharTodos() {
    // The table is emptied before the first suspension, so nobody picks a channel that is closing.
    // A close that fails is swallowed and the next channel still gets its turn. The wait for
    // earlier closings is bounded to 1,000 pauses of 5 ms, about five seconds.
    const auto canais = std::exchange(_canais, {});
    for (const auto& canal : canais) {
        try {
            co_await canal->fechar();
        } catch (...) {
        }
    }
    // Channels replaced or removed earlier may still be ending their processes.
    for (int i = 0; _fechamentos > 0 && i < 1'000; ++i)
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    _estados.desligarTodos();
}

QCoro::Task<std::shared_ptr<CanalMcp>> Mcp::_canalDe(ServidorMcp servidor) {
    const QString slug = servidor.slug();
    // A registered channel is given back as it is, without testing it; a new connection is made
    // only when there is none.
    if (auto canal = _canais.value(slug)) co_return canal;
    co_await conectar(servidor);
    // conectar reports through the table and the failure text, so the channel is looked up again.
    // A server that is switched off ends up here without either and gets the general message.
    if (auto canal = _canais.value(slug)) co_return canal;
    const QString erro = _falhas.value(slug);
    throw falhaMcp(idioma::t(u"Sem conexão com"_s) + u' ' + servidor.nome + u": "_s +
                   (erro.isEmpty() ? idioma::t(u"não conectou"_s) : erro));
}

// ---- Person's operations

QCoro::Task<std::optional<QString>> Mcp::adicionar(ServidorMcp servidor, bool aguardarConexao) {
    // A returned text is the refusal to show and an empty optional means success. The address is
    // judged before anything changes, so a refused server leaves the vault and the list untouched.
    if (!servidor.url.isEmpty())
        if (auto recusa = CercaMcp::recusa(servidor.url, !servidor.token.isEmpty())) co_return recusa;
    const QString slug = servidor.slug();
    if (slug.isEmpty()) co_return u"Servidor MCP sem nome."_s;
    // The old record is kept in full because a failed test has to restore it, token and address
    // included.
    const std::optional<ServidorMcp> anterior = porSlug(slug);
    Store& store = _anfitriao.store();
    // The token goes to the vault before the record enters the list. Only an unavailable vault
    // becomes a message for the person; another error passes to the caller.
    if (!servidor.token.isEmpty()) {
        bool protegido = true;
        try {
            co_await store.salvarTokenMcp(slug, servidor.token);
        } catch (const CofreIndisponivel&) {
            protegido = false;
        }
        if (!protegido) co_return u"Não foi possível proteger a credencial MCP no cofre seguro deste aparelho."_s;
    }
    // Credentials typed into the address go to the vault before anything is stored.
    if (credencial_na_url::temCredencial(servidor.url)) {
        bool protegido = true;
        try {
            co_await store.salvarUrlMcp(slug, servidor.url);
        } catch (const CofreIndisponivel&) {
            protegido = false;
        }
        if (!protegido) co_return u"Não foi possível proteger a credencial MCP no cofre seguro deste aparelho."_s;
    } else if (!servidor.urlNoCofre) {
        // The new address has no credentials and the record does not claim any in the vault, so an
        // entry left by an earlier address under this slug is erased. A record that does claim one
        // keeps it.
        co_await apagarUrlIgnorando(_anfitriao, slug);
    }
    // A record that replaces the slug without a token of its own never inherits the old one
    // (it may point elsewhere); a failed test below puts it back with the old record.
    if (anterior && anterior->temToken() && servidor.token.isEmpty()) {
        try {
            co_await store.apagarTokenMcp(slug);
        } catch (...) {
            depuracao::escrever(u"[mcp] não apaguei o token de "_s + slug);
        }
    }
    if (anterior) _desconectar(slug);
    // Removing first keeps one record per slug; the new one goes to the end of the list.
    _servidores.removeIf([&](const ServidorMcp& s) { return s.slug() == slug; });
    const ServidorMcp novo = servidor.comToken(servidor.token);
    _servidores << novo;
    // Without the test, the record is stored and queued first and the connection goes on in the
    // background. A server that cannot be reached then stays in the list and shows its error.
    if (!aguardarConexao) {
        co_await _gravar();
        co_await _enfileirarConta(u"salvar"_s, novo);
        assincrono::soltar(conectar(novo), u"[mcp] conexão: "_s);
        co_return std::nullopt;
    }
    // With the test, nothing is written to the stored list until the connection has been tried.
    co_await conectar(novo);
    // Only an error undoes the addition. A record that is switched off is not connected and is
    // stored if no failure is noted for it.
    if (estadoDe(novo) != EstadoMcp::erro) {
        co_await _gravar();
        co_await _enfileirarConta(u"salvar"_s, novo);
        co_return std::nullopt;
    }
    // The text has to be copied now, because forgetting the connection erases it.
    const QString erro = semExcecao(_falhas.value(slug));
    _servidores.removeIf([&](const ServidorMcp& s) { return s.slug() == slug; });
    _esquecerConexao(slug);
    // A new server leaves no trace: its secrets go, and the queued removal takes the place of any
    // operation still waiting for this slug.
    if (!anterior) {
        if (novo.temToken()) {
            try {
                co_await store.apagarTokenMcp(slug);
            } catch (...) {
                depuracao::escrever(u"[mcp] não apaguei o token de "_s + slug);
            }
        }
        co_await apagarUrlIgnorando(_anfitriao, slug);
        co_await _gravar();
        co_await _enfileirarConta(u"apagar"_s, novo);
    } else {
        // The old record returns with its secrets written to the vault again, since the steps
        // above erased or overwrote them. It is then queued and, if it was on, connected again.
        _servidores << *anterior;
        if (!anterior->token.isEmpty()) co_await store.salvarTokenMcp(slug, anterior->token);
        if (credencial_na_url::temCredencial(anterior->url))
            co_await store.salvarUrlMcp(slug, anterior->url);
        else
            co_await apagarUrlIgnorando(_anfitriao, slug);
        co_await _gravar();
        co_await _enfileirarConta(u"salvar"_s, *anterior);
        if (anterior->ligado && !anterior->referenciaLocal) co_await conectar(*anterior);
    }
    _estados.avisar();
    co_return erro.isEmpty() ? u"O servidor MCP não respondeu ao teste."_s : erro;
}

QCoro::Task<> Mcp::alternar(ServidorMcp servidor, bool ligado) {
    if (servidor.referenciaLocal) co_return;
    const QString slug = servidor.slug();
    std::optional<ServidorMcp> mudado;
    for (ServidorMcp& s : _servidores)
        if (s.slug() == slug) {
            if (s.referenciaLocal) co_return;
            // Changed in the list itself, with a copy taken for what follows: after a suspension
            // the list may have moved, and the reference would no longer be valid.
            s.ligado = ligado;
            mudado = s;
            break;
        }
    if (!mudado) co_return;
    // The choice is stored and queued before the connection is touched, so it holds even if the
    // server does not answer.
    co_await _gravar();
    co_await _enfileirarConta(u"salvar"_s, *mudado);
    if (ligado) {
        assincrono::soltar(conectar(*mudado), u"[mcp] conexão: "_s);
    } else {
        _desconectar(slug);
        // Taking a new number makes an attempt still in its handshake stale. It will close its own
        // channel instead of switching the server to ready.
        _estados.novaConexao(slug);
        _falhas.remove(slug);
        _estados.definir(slug, EstadoMcp::desligado);
    }
}

QCoro::Task<std::optional<ServidorMcp>> Mcp::renomear(ServidorMcp servidor, QString nome) {
    nome = nome.trimmed();
    const QString slug = servidor.slug();
    if (nome.isEmpty()) co_return std::nullopt;
    for (ServidorMcp& s : _servidores)
        if (s.slug() == slug) {
            // The name is cut to 100 characters and the slug stays, so the connection and the
            // vault entries remain valid. An empty name or an unknown slug changes nothing and
            // gives no record.
            s = s.comNome(nome.left(100));
            // The copy is made before the suspensions, during which the reference into the list
            // may stop being valid.
            const ServidorMcp novo = s;
            co_await _gravar();
            co_await _enfileirarConta(u"salvar"_s, novo);
            co_return novo;
        }
    co_return std::nullopt;
}

QCoro::Task<> Mcp::remover(ServidorMcp servidor) {
    const QString slug = servidor.slug();
    const std::optional<ServidorMcp> atual = porSlug(slug);
    _desconectar(slug);
    // A vault failure does not stop the removal: the first one is kept, the record still goes and
    // is queued, and the error is thrown at the end.
    std::exception_ptr falhaDoCofre;
    // The record handed over may be older than the one in the list, so a token known to either is
    // enough to ask the vault.
    if (servidor.temToken() || (atual && atual->temToken())) {
        try {
            co_await _anfitriao.store().apagarTokenMcp(slug);
        } catch (...) {
            falhaDoCofre = std::current_exception();
        }
    }
    try {
        co_await _anfitriao.store().apagarUrlMcp(slug);
    } catch (...) {
        if (!falhaDoCofre) falhaDoCofre = std::current_exception();
    }
    _servidores.removeIf([&](const ServidorMcp& s) { return s.slug() == slug; });
    _esquecerConexao(slug);
    co_await _gravar();
    co_await _enfileirarConta(u"apagar"_s, servidor);
    if (falhaDoCofre) std::rethrow_exception(falhaDoCofre);
}

QCoro::Task<> Mcp::_enfileirarConta(QString operacao, ServidorMcp servidor) {
    const QString slug = servidor.slug();
    if (slug == kSlugDaCasa) co_return;
    Store& store = _anfitriao.store();
    std::vector<Json> fila = store.filaSyncMcp();
    // One operation per slug is enough because it holds the final state: a save followed by a
    // removal leaves just the removal.
    std::erase_if(fila, [&](const Json& op) { return formaDe(op, "slug") == slug; });
    Json op = Json::object();
    op["id"] = mcp_fila::novoId(fila);
    op["operacao"] = json::js(operacao);
    op["slug"] = json::js(slug);
    // A removal needs only the slug. A save takes the reduced form, so a local command stays on
    // this device.
    if (operacao == u"salvar") op["servidor"] = servidor.paraSincronia(store.idAparelho());
    fila.push_back(std::move(op));
    co_await store.setFilaSyncMcp(std::move(fila));
    // Told after the queue is stored, so whoever reacts finds the operation in it.
    _anfitriao.mcpsEnfileirados();
}

QCoro::Task<> Mcp::substituirRemotosDaConta(QList<ServidorMcp> daConta, bool manterCasa) {
    Store& store = _anfitriao.store();
    // 1-2: the incoming records with their tokens; a command line never comes from the account
    // (another device or the account could otherwise choose what runs here), so every incoming
    // process record is a reference.
    QList<ServidorMcp> entrada;
    std::exception_ptr falhaDoCofre;
    for (ServidorMcp s : daConta) {
        const QString slug = s.slug();
        // Records without a slug have no key to be merged by, and the house's server is not taken
        // from the account.
        if (slug.isEmpty() || slug == kSlugDaCasa) continue;
        if (!s.comando.isEmpty() || s.tipoExecucao == u"processo_local") {
            s.comando.clear();
            s.referenciaLocal = true;
        }
        QString token = s.token;
        if (!token.isEmpty()) {
            // A token that comes with the record is stored and used directly; the choices below
            // apply only when none came.
            co_await store.salvarTokenMcp(slug, token);
        } else {
            const auto atual = porSlug(slug);
            const QString guardado =
                atual && !atual->token.isEmpty() ? atual->token : store.tokensMcp().value(slug);
            // This device's own process survives the merge below whatever comes in, so its token
            // must not be erased here.
            const bool propriaDaqui = atual && !atual->comando.isEmpty() && !atual->referenciaLocal;
            if (guardado.isEmpty() || propriaDaqui) {
                // Nothing is stored, or the token belongs to the local process. In the other
                // branch that reuses it, both records are remote and share one origin, so the
                // token still goes to the server it was given for.
                token = guardado;
            } else if (atual && !atual->processoLocal() && !s.processoLocal() &&
                       CercaMcp::mesmaOrigem(atual->url, s.url)) {
                token = guardado;
            } else {
                // The token was given for another address (or for none this device still
                // knows): a record that points the slug elsewhere never receives it, and the
                // entry goes, so no later record can claim it. A record that says it has a
                // token is then the error of a missing credential (step 8).
                try {
                    co_await store.apagarTokenMcp(slug);
                } catch (...) {
                    if (!falhaDoCofre) falhaDoCofre = std::current_exception();
                }
            }
        }
        entrada << s.comToken(token);
    }
    // 3-4: what goes and what stays.
    auto propria = [](const ServidorMcp& s) { return !s.comando.isEmpty() && !s.referenciaLocal; };
    QList<ServidorMcp> substituidos;
    QList<ServidorMcp> lista;
    for (const ServidorMcp& s : std::as_const(_servidores)) {
        const bool casa = s.slug() == kSlugDaCasa;
        // Only own processes and, if asked, the house's server stay. The others leave and come
        // back only if the incoming list has them.
        if (propria(s) || (casa && manterCasa))
            lista << s;
        else
            substituidos << s;
    }
    // Connections are forgotten before the new records enter, so tools and failures of an old
    // server do not pass to a new one with the same slug.
    for (const ServidorMcp& s : std::as_const(substituidos))
        _esquecerConexao(s.slug());
    // 5: the merge. An incoming record never displaces this device's own process: the local
    // command would be lost.
    for (const ServidorMcp& s : std::as_const(entrada)) {
        const QString slug = s.slug();
        auto local = std::find_if(lista.begin(), lista.end(),
                                  [&](const ServidorMcp& c) { return c.slug() == slug && propria(c); });
        if (local != lista.end()) {
            // A reference may rename the local process it stands for, and nothing else from it is
            // taken.
            if (s.referenciaLocal && !s.nome.isEmpty()) *local = local->comNome(s.nome);
            continue;
        }
        // This drops a kept record that is no local process and also an earlier incoming one with
        // the same slug, so the last one stands.
        lista.removeIf([&](const ServidorMcp& c) { return c.slug() == slug; });
        lista << s;
    }
    _servidores = lista;
    // 6: tokens of the servers that left.
    for (const ServidorMcp& s : std::as_const(substituidos)) {
        // Checked against the merged list: a slug that came back keeps the vault entry settled
        // above.
        if (!s.temToken() || porSlug(s.slug())) continue;
        try {
            co_await store.apagarTokenMcp(s.slug());
        } catch (...) {
            if (!falhaDoCofre) falhaDoCofre = std::current_exception();
        }
    }
    co_await _gravar();
    // 8: connecting what may connect; the fence is asked for records that came from outside.
    for (const ServidorMcp& s : std::as_const(_servidores)) {
        // Own processes were not disconnected, so there is nothing to reconnect, and references
        // cannot run here.
        if (s.processoLocal() || s.slug() == kSlugDaCasa || !s.ligado) continue;
        if (!s.url.isEmpty())
            if (const auto recusa = CercaMcp::recusa(s.url, !s.token.isEmpty())) {
                _falhas.insert(s.slug(), *recusa);
                _estados.definir(s.slug(), EstadoMcp::erro);
                continue;
            }
        // Connecting without the promised token would give the server's refusal; the text about
        // the missing credential says what is really needed.
        if (s.tokenNoCofre && s.token.isEmpty()) {
            _falhas.insert(s.slug(), QString::fromUtf16(kSemCredencial));
            _estados.definir(s.slug(), EstadoMcp::erro);
            continue;
        }
        assincrono::soltar(conectar(s), u"[mcp] conexão: "_s);
    }
    _estados.avisar();
    // A vault failure is thrown only now, so it does not leave the merge half done.
    if (falhaDoCofre) std::rethrow_exception(falhaDoCofre);
}

QCoro::Task<> Mcp::definirCategoria(QString slug, QString categoria) {
    MapaDeTextos mapa = _anfitriao.store().categoriasMcp();
    // Only the value that differs from the default is stored. Anything else removes the entry, and
    // categoriaDe reads its absence as "sistema".
    if (categoria == u"utilidade")
        mapa.insert(slug, categoria);
    else
        mapa.remove(slug);
    co_await _anfitriao.store().setCategoriasMcp(mapa);
    _estados.avisar();
}

// ---- The model's side

namespace {

const QStringList kGenericas = {QStringLiteral("mcp_listar_recursos"), QStringLiteral("mcp_ler_recurso"),
                                QStringLiteral("mcp_listar_prompts"), QStringLiteral("mcp_usar_prompt")};

} // namespace

bool Mcp::generica(const QString& nome) {
    return kGenericas.contains(nome);
}

bool Mcp::minha(const QString& nome) {
    // The general tools for resources and prompts have no server in their names, so the prefix
    // alone would not find them.
    return nome.startsWith(u"mcp__") || kGenericas.contains(nome);
}

QString Mcp::nomeCurto(const QString& nome) {
    const QStringList partes = nome.split(u"__"_s);
    if (partes.size() < 3 || partes[0] != u"mcp") return nome;
    // The rest is joined again because a tool's name may itself hold a double underscore:
    // "mcp__notas__ler__tudo" gives "ler__tudo". A name of another form is returned unchanged.
    return partes.mid(2).join(u"__"_s);
}

QString Mcp::descricaoComServidor(const ServidorMcp& servidor, const QString& descricao) {
    const QString marca = u"[Servidor MCP: "_s + servidor.nome + u"]"_s;
    // A description that already begins with the mark does not get it twice.
    if (descricao.startsWith(marca)) return descricao;
    if (descricao.trimmed().isEmpty()) return marca;
    return marca + u' ' + descricao;
}

QList<FerramentaSpec> Mcp::_especsDe(const ServidorMcp& servidor, const QString& slug,
                                     const QList<FerramentaMcp>& lista) const {
    auto guardadas = _especs.find(slug);
    // The name is checked too because it is written into the descriptions: after a rename the
    // stored specs would still show the old one.
    if (guardadas != _especs.end() && guardadas->nomeDoServidor == servidor.nome) return guardadas->especs;
    EspecsDoServidor novas;
    novas.nomeDoServidor = servidor.nome;
    novas.especs.reserve(lista.size());
    QSet<QString> nomes;
    nomes.reserve(lista.size());
    for (const FerramentaMcp& f : lista) {
        FerramentaSpec e;
        e.nome = f.nomeCompleto();
        // A server may list a tool twice. The first one stands, because the full name has to be
        // unique in a request.
        if (nomes.contains(e.nome)) continue;
        nomes.insert(e.nome);
        e.descricao = slug == kSlugDaCasa ? f.descricao : descricaoComServidor(servidor, f.descricao);
        e.parametros = f.inputSchema; // shared, not copied
        novas.especs << std::move(e);
    }
    // A shared copy is taken before the entry moves into the table, so the caller gets the same
    // data that is stored; especsPara relies on that.
    const QList<FerramentaSpec> especs = novas.especs;
    _especs.insert(slug, std::move(novas));
    return especs;
}

QList<FerramentaSpec> Mcp::especsPara(const QSet<QString>& slugs) const {
    // Two servers can produce one name ("a" + "b__c" and "a__b" + "c"): a provider refuses a
    // request that offers a name twice, so the first one stands. That needs one slug to begin
    // with another one and "_"; without such a pair the servers' built lists are joined as
    // they are.
    QStringList comRecursos;
    QStringList comPrompts;
    QStringList prontos;
    // Copies of the kept lists (shared): a rebuilt entry may move the others in the hash.
    QList<QList<FerramentaSpec>> porServidor;
    qsizetype total = 0;
    for (const ServidorMcp& s : _servidores) {
        const QString slug = s.slug();
        // Both conditions are needed: the server was chosen for the conversation and can answer
        // now.
        if (!slugs.contains(slug) || _estadoDe(s, slug) != EstadoMcp::pronto) continue;
        // Looked at before the tool list, so a server that has only resources or prompts still
        // contributes the general tools.
        if (_anuncia(slug, "resources")) comRecursos << slug;
        if (_anuncia(slug, "prompts")) comPrompts << slug;
        const auto lista = _ferramentas.constFind(slug);
        if (lista == _ferramentas.cend()) continue;
        QList<FerramentaSpec> especs = _especsDe(s, slug, *lista);
        total += especs.size();
        prontos << slug;
        porServidor << std::move(especs);
    }
    if (_ultimaOferta && _ultimaOferta->comRecursos == comRecursos && _ultimaOferta->comPrompts == comPrompts &&
        _ultimaOferta->porServidor.size() == porServidor.size() &&
        std::equal(porServidor.cbegin(), porServidor.cend(), _ultimaOferta->porServidor.cbegin(),
                   [](const QList<FerramentaSpec>& a, const QList<FerramentaSpec>& b) {
                       // Comparing addresses is enough because unchanged specs share their data.
                       // The last offer holds its lists alive, so an address cannot pass to other
                       // content in the meantime.
                       return a.constData() == b.constData() && a.size() == b.size();
                   }))
        return _ultimaOferta->especs;
    // With "a" and "a__b" the longer slug begins with the shorter and an underscore follows, so
    // names may meet. With "a" and "ab" the next character is a letter, and no check is needed.
    bool podemColidir = false;
    for (qsizetype a = 0; a < prontos.size() && !podemColidir; ++a)
        for (qsizetype b = 0; b < prontos.size() && !podemColidir; ++b)
            podemColidir = a != b && prontos[b].size() > prontos[a].size() && prontos[b].startsWith(prontos[a]) &&
                           prontos[b][prontos[a].size()] == u'_';

    QList<FerramentaSpec> especs;
    if (porServidor.size() == 1) {
        // With one server the list is taken shared; _especsDe has already removed its duplicates.
        especs = porServidor.front();
    } else if (!podemColidir) {
        especs.reserve(total + 4);
        for (const QList<FerramentaSpec>& lista : std::as_const(porServidor))
            especs.append(lista);
    } else {
        QSet<QString> nomes;
        nomes.reserve(total);
        especs.reserve(total + 4);
        for (const QList<FerramentaSpec>& lista : std::as_const(porServidor))
            for (const FerramentaSpec& e : lista) {
                if (nomes.contains(e.nome)) continue;
                nomes.insert(e.nome);
                especs << e;
            }
    }
    // The general tools come once for all servers, after the servers' own.
    if (!comRecursos.isEmpty()) especs << _especsDeRecursos(comRecursos);
    if (!comPrompts.isEmpty()) especs << _especsDePrompts(comPrompts);
    _ultimaOferta = UltimaOferta{std::move(porServidor), std::move(comRecursos), std::move(comPrompts), especs};
    return especs;
}

QCoro::Task<ResultadoMcp> Mcp::executar(Zona zona, QString nome, Json argumentos, QString conversaId) {
    // A general tool names its server in its arguments, not in its name, so it takes a separate
    // path before the name is split.
    if (kGenericas.contains(nome)) {
        auto generica = _executarGenerica(std::move(zona), nome, std::move(argumentos), conversaId);
        ResultadoMcp r = co_await std::move(generica);
        r.texto = mcp::recorteParaOModelo(r.texto);
        co_return r;
    }
    // For "mcp__notas__ler__tudo" the slug is "notas" and the tool "ler__tudo". Fewer than three
    // parts cannot name both and is refused.
    const QStringList partes = nome.split(u"__"_s);
    if (partes.size() < 3) throw falhaMcp(u"Nome de ferramenta MCP inválido: "_s + nome);
    const QString slug = partes[1];
    const QString ferramenta = partes.mid(2).join(u"__"_s);
    const std::optional<ServidorMcp> achado = porSlug(slug);
    if (!achado) throw falhaMcp(u"Servidor MCP \""_s + slug + u"\" não está cadastrado."_s);
    // A copy, because the list may change during the many suspensions below.
    const ServidorMcp servidor = *achado;
    if (!conversaId.isEmpty()) {
        auto consulta = _anfitriao.escopoDaConversa(conversaId);
        // The scope is checked before connecting, so a tool outside the conversation does not even
        // start its server. No scope means no restriction, and an empty conversation id skips the
        // question.
        const std::optional<QSet<QString>> escopo = co_await std::move(consulta);
        if (escopo && !escopo->contains(slug))
            throw falhaMcp(u"O servidor MCP "_s + servidor.nome +
                           u" não está ligado nesta conversa; nada foi executado. Para usá-lo, abra uma nova "
                           u"conversa com este MCP."_s);
    }
    std::shared_ptr<CanalMcp> canal = co_await _canalDe(servidor);
    auto procurar = [this, &slug, &ferramenta]() -> std::optional<FerramentaMcp> {
        for (const FerramentaMcp& f : _ferramentas.value(slug))
            if (f.nome == ferramenta) return f;
        return std::nullopt;
    };
    std::optional<FerramentaMcp> conhecida = procurar();
    // The server may have gained the tool since the last reading, so the list is read once more
    // before the tool counts as unknown.
    if (!conhecida) {
        co_await _atualizarFerramentas(slug, canal);
        conhecida = procurar();
    }
    // Arguments that are no object become an empty one. The summary and the call use this same
    // value, so what the person is asked about is what is sent.
    const Json argumentosDaChamada = argumentos.is_object() ? argumentos : Json::object();
    // The person sees every argument that is sent, a secret one (a webhook's secret, a
    // password the schema marks) as a mark only: the prompt and the permission history keep
    // this text.
    const QString resumo =
        servidor.nome + u": "_s + ferramenta + u' ' +
        mcp::resumirArgumentosMcp(argumentosDaChamada, conhecida ? conhecida->inputSchema.json() : Json());
    // A tool the server did not list cannot prove it is harmless: it is confirmed like a
    // destructive one.
    Permissoes& permissoes = _anfitriao.permissoes();
    // The permission is awaited before the call; nothing has been sent to the tool up to here.
    if (!conhecida || conhecida->pedeConfirmacao)
        co_await permissoes.exigirConfirmacao(zona, Capacidade::mcp, resumo, u"ação externa sensível"_s);
    else
        co_await permissoes.exigir(zona, Capacidade::mcp, resumo);

    auto sumiu = [this, &servidor, &ferramenta, &slug](std::shared_ptr<CanalMcp> c) -> QCoro::Task<> {
        // Reads the list again and then throws with the names available now, so the model can
        // choose another tool instead of repeating the same one. It does not return normally.
        co_await _atualizarFerramentas(slug, c);
        QStringList nomes;
        for (const FerramentaMcp& f : _ferramentas.value(slug))
            nomes << f.nomeCompleto();
        throw falhaMcp(u"O servidor "_s + servidor.nome + u" não tem a ferramenta \""_s + ferramenta +
                       u"\". A lista foi relida; disponíveis agora: "_s +
                       (nomes.isEmpty() ? u"nenhuma"_s : nomes.join(u", "_s)) + u"."_s);
    };
    const Json params{{"name", json::utf8(ferramenta)}, {"arguments", argumentosDaChamada}};
    Json resultado;
    bool desconhecida = false;
    // Only a text that says the tool is gone is handled here, and the rest passes on. The flag
    // carries it out of the handler, where co_await is not allowed.
    try {
        resultado = co_await canal->chamar(u"tools/call"_s, params);
    } catch (const std::exception& e) {
        if (!mcp::_ferramentaSumiu(QString::fromUtf8(e.what()))) throw;
        desconhecida = true;
    }
    if (desconhecida) {
        co_await sumiu(canal);
        // Not reached, since the line above throws; it only closes the branch.
        co_return ResultadoMcp{};
    }
    // The server answered the call, so the execution is noted even when the answer below turns out
    // to be an error.
    co_await permissoes.anotar(zona, Capacidade::mcp, servidor.nome + u": "_s + ferramenta, u"executado pela IA"_s);
    const Json* conteudo = json::campo(resultado, "content");
    ResultadoMcp r = mcp::conteudoMcpParaOModelo(conteudo ? *conteudo : Json::array());
    const Json* erro = json::campo(resultado, "isError");
    // An error is only a true boolean. A missing mark or one of another type counts as success.
    if (!erro || !erro->is_boolean() || !erro->get<bool>()) {
        // A result with neither text nor images is given as its raw JSON, so the model does not
        // get an empty answer.
        if (r.texto.isEmpty() && r.imagens.isEmpty()) r.texto = json::texto(resultado);
        // A process answer may run to megabytes: the turn takes what other tools give it.
        r.texto = mcp::recorteParaOModelo(r.texto);
        co_return r;
    }
    // Some servers report a missing tool inside a normal result instead of failing the call, so
    // the text is examined here as well.
    if (mcp::_ferramentaSumiu(r.texto)) co_await sumiu(canal);
    throw falhaMcp(r.texto.isEmpty() ? u"O servidor devolveu erro."_s : mcp::recorteParaOModelo(r.texto));
}

// ---- Categories and conversation rules

QString Mcp::categoriaDe(const QString& slug) const {
    // An unknown slug or any other stored value counts as "sistema", the default definirCategoria
    // relies on.
    return _anfitriao.store().categoriasMcp().value(slug) == u"utilidade" ? QStringLiteral("utilidade")
                                                                          : QStringLiteral("sistema");
}

std::optional<BloqueioMcp> mcp::bloqueioDoMcp(const ServidorMcp& servidor, int contexto) {
    // A reference is blocked in every context. Context 1 then asks for the local permission and
    // context 2 for the remote one; other values have no further limit.
    if (servidor.referenciaLocal) return BloqueioMcp::aparelhoIncompativel;
    if (contexto == 1 && !servidor.permiteProjetoLocal) return BloqueioMcp::projetoLocal;
    if (contexto == 2 && !servidor.permiteProjetoRemoto) return BloqueioMcp::projetoRemoto;
    return std::nullopt;
}

QSet<QString> mcp::proximaSelecaoMcp(const QSet<QString>& atual,
                                     const std::function<bool(const QString&)>& exclusivo, bool ligar,
                                     const QString& slug) {
    if (!ligar) {
        QSet<QString> nova = atual;
        nova.remove(slug);
        return nova;
    }
    // An exclusive server stands alone: with "a" and "b" on, turning on exclusive "x" leaves just
    // "x". Turning on "a" afterwards drops "x" again, so an exclusive one does not remain beside
    // another.
    if (exclusivo(slug)) return {slug};
    QSet<QString> nova;
    for (const QString& s : atual)
        if (!exclusivo(s)) nova.insert(s);
    nova.insert(slug);
    return nova;
}

std::optional<RecusaTravaMcp> mcp::recusaDaTravaMcp(const QSet<QString>& cravados,
                                                    const std::function<bool(const QString&)>& ehSistema,
                                                    bool ligar, const QSet<QString>& novaSelecao,
                                                    const QString& slug) {
    // Every pinned server must survive the new selection. This also catches an exclusive server
    // that would push a pinned one out, not just switching it off directly.
    for (const QString& c : cravados)
        if (!novaSelecao.contains(c)) return RecusaTravaMcp::fixoNaConversa;
    // Only one pinned system per conversation: with system "a" pinned, turning on system "b" is
    // refused, while a utility passes. A server already pinned is not held against itself.
    if (ligar && ehSistema(slug) && !cravados.contains(slug))
        for (const QString& c : cravados)
            if (c != slug && ehSistema(c)) return RecusaTravaMcp::outroSistemaFixo;
    return std::nullopt;
}

QString mcp::instrucaoDosMcpsDaConversa(const QList<EntradaMcpDaConversa>& entradas) {
    if (entradas.isEmpty()) return {};
    QStringList nomes;
    bool algumFixo = false;
    for (const EntradaMcpDaConversa& e : entradas) {
        nomes << u"\""_qs + e.nome + u"\" (ferramentas mcp__"_qs + e.slug + u"__*)"_qs;
        // One pinned entry is enough to add the closing instruction, which then speaks of all the
        // listed servers.
        algumFixo = algumFixo || e.fixo;
    }
    QStringList frases{
        u"Servidores MCP: esta conversa está ligada a "_qs + nomes.join(u", "_qs) + u"."_qs,
        u"Cada ferramenta MCP age somente no servidor que aparece no nome dela. Resultados anteriores de "
        u"uma ferramenta mcp__<servidor>__ pertencem àquele servidor; nunca atribua a um servidor o que "
        u"veio de outro."_qs};
    if (algumFixo)
        frases
            << u"Estes servidores são fixos nesta conversa. Não existe outro servidor MCP aqui: se a pessoa "
               u"pedir para agir em outra máquina ou sistema, explique que é preciso abrir uma nova conversa "
               u"com aquele MCP."_qs;
    return frases.join(u' ');
}

