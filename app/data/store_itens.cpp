// Structured and per-item preferences of the settings store: JSON maps read
// tolerantly (bad stored text reads as empty, never repaired), lists with limits and
// values kept one per item under a name derived from the item.

#include "data/store.h"

#include "core/base/erros.h"
#include "data/store_chaves.h"

#include <QCoreApplication>
#include <algorithm>
#include <coroutine>
#include <string>
#include <unordered_set>

namespace ch = store_chaves;

namespace {

// Separates the account from the project in the digested names below. Without it, account "ab"
// with project "c" and account "a" with project "bc" would digest the same text and share one
// preference.
const QChar nul(u'\0');
// Applied with mid(0, 200), so a longer list keeps its first 200 entries and loses the tail.
constexpr int maximoDaLista = 200;
constexpr int maximoDeDocumentosDaWiki = 20;

// The decoded object of a text preference, or none when missing, empty or not an object.
std::optional<Json> objetoDe(const std::optional<QString>& texto) {
    if (!texto || texto->isEmpty()) return std::nullopt;
    auto lido = json::tentarLer(*texto);
    if (!lido || !lido->is_object()) return std::nullopt;
    return lido;
}

// `soAsBoas`: an entry that is not a number is dropped alone instead of emptying the map.
MapaDeInteiros mapaDeInteiros(const std::optional<QString>& texto, bool soAsBoas = false) {
    const auto objeto = objetoDe(texto);
    if (!objeto) return {};
    MapaDeInteiros r;
    for (const auto& [k, v] : objeto->items()) {
        if (!v.is_number()) {
            // With {"a": 1, "b": "x"} the tolerant reading gives a = 1, while the strict one below
            // gives an empty map, dropping the entry already read.
            if (soAsBoas) continue;
            return {};
        }
        // Read from an object of this entry alone: the whole ordered object looks a name up by
        // walking its entries from the first, once per entry. A name with a NUL in it is still
        // looked up in the whole object by its text before the NUL.
        const bool nulNoNome = k.find('\0') != std::string::npos;
        Json so = Json::object();
        if (!nulNoNome) so[k] = v;
        // A number that cannot be given as an integer still keeps its name in the map, with 0, so
        // the entry counts as present.
        r.insert(QString::fromStdString(k),
                 json::inteiroTruncado(nulNoNome ? *objeto : so, k.c_str()).value_or(0));
    }
    return r;
}

// The map's entries in its order. An ordered object looks a name up by walking its entries,
// so each name is appended instead, in one pass; only two texts that give the same UTF-8 (two
// different invalid ones) meet, and then the later value replaces the earlier in its place.
template <typename Mapa, typename F> Json objetoDoMapa(const Mapa& mapa, F valor) {
    Json o = Json::object();
    // The ordered object is a vector of pairs underneath. Appending to that base skips the search
    // for an equal name that the object's own insertion makes, which would cost a walk of the
    // earlier entries for each new one. In exchange, this function has to keep the names unique
    // itself, through the set below.
    auto& campos = static_cast<Json::object_t::Container&>(o.get_ref<Json::object_t&>());
    campos.reserve(size_t(mapa.size()));
    std::unordered_set<std::string> nomes;
    nomes.reserve(size_t(mapa.size()));
    for (auto it = mapa.cbegin(); it != mapa.cend(); ++it) {
        std::string nome = json::utf8(it.key());
        // The set takes its own copy of the name, so moving `nome` into the entry afterwards
        // leaves the record of names seen intact.
        if (nomes.insert(nome).second) {
            campos.emplace_back(std::move(nome), valor(it.value()));
        } else {
            o[nome] = valor(it.value());
        }
    }
    return o;
}

Json objetoDeInteiros(const MapaDeInteiros& mapa) {
    return objetoDoMapa(mapa, [](qint64 v) { return Json(v); });
}

// Passed as the value converter to objetoDoMapa by the setters of the maps of lists.
Json listaDeTextos(const QStringList& lista) {
    Json r = Json::array();
    for (const QString& s : lista)
        r.push_back(json::js(s));
    return r;
}

// Keeps the first occurrence and the order: [b, a, b] gives [b, a]. The comparison is exact, so
// callers that want "A" and " a" to count as one have to normalise before calling.
QStringList semRepetir(const QStringList& lista) {
    QStringList r;
    QSet<QString> vistos;
    for (const QString& s : lista) {
        if (vistos.contains(s)) continue;
        vistos.insert(s);
        r << s;
    }
    return r;
}

} // namespace

// ---- Tolerant JSON maps

MapaDeInteiros Store::_mapa(const QString& chave) const {
    // The strict reading: a single entry that is not a number empties the whole map. Maps that
    // must survive a bad entry call mapaDeInteiros with `true` instead.
    return mapaDeInteiros(_p().lerTexto(chave));
}

// One unreadable marker must not bring every deleted conversation back.
MapaDeInteiros Store::conversasApagadas() const {
    return mapaDeInteiros(_p().lerTexto(ch::conversasApagadas), true);
}
MapaDeInteiros Store::conversasAusentesNoServidor() const {
    // Read with the same tolerance as the deleted conversations: a bad entry costs that
    // conversation's marker and leaves the others.
    return mapaDeInteiros(_p().lerTexto(ch::conversasAusentesServidor), true);
}

MapaDeInteiros Store::projetosEm() const {
    return _mapa(ch::projetosEm);
}
QCoro::Task<bool> Store::setProjetosEm(MapaDeInteiros mapa) {
    return _gravarJson(ch::projetosEm, objetoDeInteiros(mapa));
}
MapaDeInteiros Store::projetosApagados() const {
    return _mapa(ch::projetosApagados);
}
QCoro::Task<bool> Store::setProjetosApagados(MapaDeInteiros mapa) {
    return _gravarJson(ch::projetosApagados, objetoDeInteiros(mapa));
}
QCoro::Task<bool> Store::setConversasApagadas(MapaDeInteiros mapa) {
    return _gravarJson(ch::conversasApagadas, objetoDeInteiros(mapa));
}
QCoro::Task<bool> Store::setConversasAusentesNoServidor(MapaDeInteiros mapa) {
    return _gravarJson(ch::conversasAusentesServidor, objetoDeInteiros(mapa));
}
MapaDeInteiros Store::pastasEm() const {
    return _mapa(ch::pastasEm);
}
QCoro::Task<bool> Store::setPastasEm(MapaDeInteiros mapa) {
    return _gravarJson(ch::pastasEm, objetoDeInteiros(mapa));
}
MapaDeInteiros Store::pastasApagadas() const {
    return _mapa(ch::pastasApagadas);
}
QCoro::Task<bool> Store::setPastasApagadas(MapaDeInteiros mapa) {
    return _gravarJson(ch::pastasApagadas, objetoDeInteiros(mapa));
}

namespace {
// A null entry counts as an empty list, but any other value that is not an array rejects the whole
// map. {"a": ["x"], "b": null} gives a = [x] and b = []; {"a": ["x"], "b": 3} gives nothing. Items
// inside an array are turned into text, whatever their type.
MapaDeListas mapaDeListas(const std::optional<QString>& texto) {
    const auto objeto = objetoDe(texto);
    if (!objeto) return {};
    MapaDeListas r;
    for (const auto& [k, v] : objeto->items()) {
        QStringList lista;
        if (v.is_array()) {
            for (const Json& item : v)
                lista << json::formaDeTexto(item);
        } else if (!v.is_null()) {
            return {};
        }
        r.insert(QString::fromStdString(k), lista);
    }
    return r;
}
} // namespace

MapaDeListas Store::mcpsPorConversa() const {
    return mapaDeListas(_p().lerTexto(ch::mcpConversas));
}
QCoro::Task<bool> Store::setMcpsPorConversa(MapaDeListas mapa) {
    return _gravarJson(ch::mcpConversas, objetoDoMapa(mapa, listaDeTextos));
}
MapaDeListas Store::mcpsCravados() const {
    return mapaDeListas(_p().lerTexto(ch::mcpCravados));
}
QCoro::Task<bool> Store::setMcpsCravados(MapaDeListas mapa) {
    return _gravarJson(ch::mcpCravados, objetoDoMapa(mapa, listaDeTextos));
}

MapaDeObjetos Store::avisosMcp() const {
    MapaDeObjetos r;
    if (const auto objeto = objetoDe(_p().lerTexto(ch::avisosMcp))) {
        for (const auto& [k, v] : objeto->items()) {
            // Entries that are not objects are dropped one by one, unlike in the maps of lists,
            // where one bad entry empties the result.
            if (v.is_object()) r.insert(QString::fromStdString(k), v);
        }
    }
    return r;
}
QCoro::Task<bool> Store::setAvisosMcp(MapaDeObjetos mapa) {
    return _gravarJson(ch::avisosMcp, objetoDoMapa(mapa, [](const Json& v) { return v; }));
}

// No entry is rejected for its type: each value is taken in its text form, so a number stored by
// hand still yields a category.
MapaDeTextos Store::categoriasMcp() const {
    MapaDeTextos r;
    if (const auto objeto = objetoDe(_p().lerTexto(ch::mcpCategorias))) {
        for (const auto& [k, v] : objeto->items())
            r.insert(QString::fromStdString(k), json::formaDeTexto(v));
    }
    return r;
}
QCoro::Task<bool> Store::setCategoriasMcp(MapaDeTextos mapa) {
    return _gravarJson(ch::mcpCategorias, objetoDoMapa(mapa, json::js));
}

MapaDeTextos Store::resumosConversas() const {
    MapaDeTextos r;
    if (const auto objeto = objetoDe(_p().lerTexto(ch::resumosConversas))) {
        for (const auto& [k, v] : objeto->items()) {
            const QString resumo = json::formaDeTexto(v).trimmed();
            // A summary of nothing but spaces reads as no summary. The setter does not filter, so
            // a blank one can be stored and is then left out here at the next read.
            if (!resumo.isEmpty()) r.insert(QString::fromStdString(k), resumo);
        }
    }
    return r;
}
QCoro::Task<bool> Store::setResumosConversas(MapaDeTextos mapa) {
    return _gravarJson(ch::resumosConversas, objetoDoMapa(mapa, json::js));
}

std::optional<Json> Store::retratoConta() const {
    return objetoDe(_p().lerTexto(ch::retratoConta));
}
QCoro::Task<bool> Store::setRetratoConta(std::optional<Json> retrato) {
    // No snapshot is stored as a missing key, which retratoConta reads back as none.
    if (!retrato) return _remover(ch::retratoConta);
    return _gravarJson(ch::retratoConta, *retrato);
}
std::optional<Json> Store::areaTrabalho() const {
    return objetoDe(_p().lerTexto(ch::areaTrabalho));
}
QCoro::Task<bool> Store::setAreaTrabalho(Json objeto) {
    return _gravarJson(ch::areaTrabalho, objeto);
}

// ---- Lists

std::vector<Json> Store::loadSearchServers() const {
    const auto texto = _p().lerTexto(ch::searchServers);
    // Missing, empty, undecodable and non-list text all give the same empty result, so a caller
    // cannot tell them apart.
    if (!texto || texto->isEmpty()) return {};
    const auto lido = json::tentarLer(*texto);
    if (!lido || !lido->is_array()) return {};
    std::vector<Json> r;
    for (const Json& item : *lido) {
        // The remaining servers keep their stored order; an item that is not an object is skipped
        // alone.
        if (item.is_object()) r.push_back(item);
    }
    return r;
}

// Takes the vector by value, so its items can be moved into the array without touching the
// caller's.
QCoro::Task<bool> Store::saveSearchServers(std::vector<Json> servidores) {
    Json lista = Json::array();
    for (Json& s : servidores)
        lista.push_back(std::move(s));
    return _gravarJson(ch::searchServers, lista);
}

QStringList Store::pastas() const {
    // Stored as a typed list of texts and not as JSON inside a text, unlike the maps above. A
    // value of another type under this key reads as an empty list.
    return _p().lerLista(ch::pastasChat).value_or(QStringList());
}
QCoro::Task<bool> Store::setPastas(QStringList pastas) {
    return _gravar(ch::pastasChat, std::move(pastas));
}
QStringList Store::ordemPastas() const {
    return _p().lerLista(ch::ordemPastas).value_or(QStringList());
}
QCoro::Task<bool> Store::setOrdemPastas(QStringList ordem) {
    return _gravar(ch::ordemPastas, std::move(ordem));
}
QStringList Store::gruposRecolhidos() const {
    return _p().lerLista(ch::gruposRecolhidos).value_or(QStringList());
}
QCoro::Task<bool> Store::setGruposRecolhidos(QStringList grupos) {
    return _gravar(ch::gruposRecolhidos, grupos.mid(0, maximoDaLista));
}

QStringList Store::sitesBloqueadosNavegador() const {
    return _p().lerLista(ch::sitesBloqueadosNavegador).value_or(QStringList());
}
QCoro::Task<bool> Store::setSitesBloqueadosNavegador(QStringList sites) {
    QStringList limpos;
    for (const QString& s : sites) {
        const QString l = s.trimmed().toLower();
        if (!l.isEmpty()) limpos << l;
    }
    // Repeats go before the cut, so they use up none of the 200 places. [" A.com", "a.com", ""] is
    // stored as [a.com]: trimming and lower case first make the two spellings equal.
    return _gravar(ch::sitesBloqueadosNavegador, semRepetir(limpos).mid(0, maximoDaLista));
}

QSet<QString> Store::fontesDeImportacaoSincronizadas() const {
    QSet<QString> r;
    for (const QString& s : _p().lerLista(ch::fontesImportacaoSincronizadas).value_or(QStringList())) {
        // Trimming here only decides whether the entry is blank; the text goes into the set as it
        // was stored. The setter is what trims.
        if (!s.trimmed().isEmpty()) r.insert(s);
    }
    return r;
}
QCoro::Task<bool> Store::setFontesDeImportacaoSincronizadas(QStringList fontes) {
    QStringList limpas;
    for (const QString& s : fontes) {
        const QString l = s.trimmed();
        if (!l.isEmpty()) limpas << l;
    }
    limpas = semRepetir(limpas);
    // Sorted so that the same sources given in another order produce the same stored list.
    std::sort(limpas.begin(), limpas.end());
    return _gravar(ch::fontesImportacaoSincronizadas, limpas);
}

RetratoDoCatalogoDeProjetos Store::retratoDoCatalogoDeProjetos() const {
    // The two preferences are handed over as stored text, undecoded, with none for a missing one.
    // The three reads happen in one synchronous call, so no other event runs between them and they
    // belong to the same moment.
    return {contaLocal(), _p().lerTexto(ch::projetosEm), _p().lerTexto(ch::projetosApagados)};
}

// ---- Per-item values

QString Store::chaveDasPermissoes(const QString& projeto) const {
    // An empty project gives a valid name too: the owner's general permissions, which
    // lerPermissoesDoProjeto falls back to.
    return ch::prefixoPermissoes + digest(donoDasPermissoes() + nul + projeto);
}

std::optional<QString> Store::lerPermissoesDoProjeto(const QString& projeto) const {
    // Before the preferences are loaded, the answer is none, the same as when nothing is stored.
    if (!_preferenciasCarregadas) return std::nullopt;
    // Any stored text counts as the project's own, even an empty one, so storing "" for a project
    // stops the fallback to the general permissions.
    if (auto proprias = _p().lerTexto(chaveDasPermissoes(projeto))) return proprias;
    // The empty project is itself the fallback; without this exit the same key would be read
    // twice.
    if (projeto.isEmpty()) return std::nullopt;
    return _p().lerTexto(chaveDasPermissoes(QString()));
}

QCoro::Task<bool> Store::gravarPermissoesDoProjeto(QString projeto, QString texto) {
    // Called with an empty project, this changes the general permissions, and with them the answer
    // for every project of this owner that has no text of its own.
    return _gravar(chaveDasPermissoes(projeto), std::move(texto));
}

QString Store::chaveMemoriaProjetoParaTeste(const QString& projeto) const {
    // The account is trimmed and lowered, so its spellings that differ in case or outer spaces
    // share one name. The project goes in exactly as given.
    return ch::prefixoMemoriaProjeto + digest(contaLocal().trimmed().toLower() + nul + projeto);
}

PreferenciasMemoriaProjeto Store::preferenciasMemoriaProjeto(const QString& projeto) const {
    PreferenciasMemoriaProjeto r;
    const auto texto = _p().lerTexto(chaveMemoriaProjetoParaTeste(projeto));
    // A missing preference is treated as an empty object and goes through the rules below; text
    // that does not decode to an object returns the defaults of the struct.
    const auto objeto = texto ? json::tentarLer(*texto) : std::optional<Json>(Json::object());
    if (!objeto || !objeto->is_object()) return r;
    const Json* automatica = json::campo(*objeto, "automatica");
    const Json* checkpoints = json::campo(*objeto, "checkpoints");
    // On only with an explicit true; a missing field or one of another type means off.
    r.automatica = automatica && automatica->is_boolean() && automatica->get<bool>();
    // The opposite default: off only with an explicit false. {"checkpoints": "no"} therefore gives
    // automatica = false and checkpoints = true.
    r.checkpoints = !(checkpoints && checkpoints->is_boolean() && !checkpoints->get<bool>());
    return r;
}

QCoro::Task<bool> Store::setPreferenciaMemoriaProjeto(QString projeto, QString nome, bool valor) {
    // This function is not a coroutine, so the exception leaves the call itself and not the
    // awaited task.
    if (nome != u"automatica" && nome != u"checkpoints") {
        throw json::ErroDeFormato("invalid_project_memory_preference");
    }
    // Both fields are stored in one object, so the other one is read first and written back with
    // its current value. Changing one for the first time also stores the default of the other
    // explicitly.
    PreferenciasMemoriaProjeto p = preferenciasMemoriaProjeto(projeto);
    (nome == u"automatica" ? p.automatica : p.checkpoints) = valor;
    Json objeto = Json::object();
    objeto["automatica"] = p.automatica;
    objeto["checkpoints"] = p.checkpoints;
    return _gravarJson(chaveMemoriaProjetoParaTeste(projeto), objeto);
}

QString Store::chaveArquivadasParaTeste() const {
    // One list per owner: a change of owner shows another set of archived conversations without
    // erasing the first.
    return ch::prefixoArquivadas + chaveDoDonoDasTarefas();
}

QSet<QString> Store::conversasArquivadas() const {
    const QStringList ids = _p().lerLista(chaveArquivadasParaTeste()).value_or(QStringList());
    return QSet<QString>(ids.cbegin(), ids.cend());
}

QCoro::Task<bool> Store::definirConversaArquivada(QString conversaId, bool arquivada) {
    // The whole set is read, changed and written again. Archiving twice, or restoring a
    // conversation that is not archived, leaves the same set and still issues a write.
    QSet<QString> ids = conversasArquivadas();
    if (arquivada) {
        ids.insert(conversaId);
    } else {
        ids.remove(conversaId);
    }
    QStringList lista(ids.cbegin(), ids.cend());
    // A QSet has no defined iteration order; sorting makes equal sets give equal stored lists.
    std::sort(lista.begin(), lista.end());
    return _gravar(chaveArquivadasParaTeste(), lista);
}

QString Store::chaveMensagensFixadasParaTeste(const QString& conversaId) const {
    // Owner and conversation are digested together, so the same conversation id has separate pins
    // under each owner.
    return ch::prefixoFixadas + digest(chaveDoDonoDasTarefas() + QLatin1Char('|') + conversaId);
}

QStringList Store::mensagensFixadas(const QString& conversaId) const {
    if (!_preferenciasCarregadas) return {};
    // Repeats are removed on reading as well as on writing, so a stored list that already holds
    // some still reads with each message once, in its first position.
    return semRepetir(_p().lerLista(chaveMensagensFixadasParaTeste(conversaId)).value_or(QStringList()));
}

QCoro::Task<bool> Store::salvarMensagensFixadas(QString conversaId, QStringList ids) {
    return _gravar(chaveMensagensFixadasParaTeste(conversaId), semRepetir(ids));
}

QString Store::filaPromptsSalva(const QString& filaId) const {
    return _texto(ch::prefixoFilaPrompts + chaveDoDonoDasTarefas() + QLatin1Char('_') + filaId);
}
QCoro::Task<bool> Store::salvarFilaPrompts(QString filaId, QString texto) {
    // Must build exactly the name that filaPromptsSalva reads. The owner's key comes before the
    // queue id, so queues with the same id stay apart between owners.
    return _gravar(ch::prefixoFilaPrompts + chaveDoDonoDasTarefas() + QLatin1Char('_') + filaId,
                   std::move(texto));
}
QString Store::historicoFilaPrompts() const {
    return _texto(ch::prefixoHistoricoFilaPrompts + chaveDoDonoDasTarefas());
}
QCoro::Task<bool> Store::salvarHistoricoFilaPrompts(QString texto) {
    return _gravar(ch::prefixoHistoricoFilaPrompts + chaveDoDonoDasTarefas(), std::move(texto));
}

QString Store::_chaveDiarioConexoes(const QString& conta) {
    // The account is digested exactly as given, so another case or an outer space leads to another
    // diary. Compare chaveConexaoAutomaticaParaTeste, which normalises first.
    return ch::prefixoDiarioConexoes + digest(conta);
}
std::optional<QString> Store::lerDiarioConexoes(const QString& conta) const {
    return _p().lerTexto(_chaveDiarioConexoes(conta));
}
QCoro::Task<bool> Store::gravarDiarioConexoes(QString conta, QString texto) {
    return _gravar(_chaveDiarioConexoes(conta), std::move(texto));
}
std::optional<QString> Store::lerIdRemotoMcp(const QString& resto) const {
    // `resto` is appended without a digest; the read, the write and the removal have to receive
    // the same text to meet on one key.
    return _p().lerTexto(ch::prefixoEventosRemotosMcp + resto);
}
QCoro::Task<bool> Store::gravarIdRemotoMcp(QString resto, QString id) {
    return _gravar(ch::prefixoEventosRemotosMcp + resto, std::move(id));
}
QCoro::Task<bool> Store::removerIdRemotoMcp(QString resto) {
    return _remover(ch::prefixoEventosRemotosMcp + resto);
}
QString Store::chaveConexaoAutomaticaParaTeste(const QString& conta) {
    // Normalised before the digest, so reading and writing meet even when the account comes with
    // another case or outer spaces.
    return ch::prefixoConexaoAutomatica + digest(conta.trimmed().toLower());
}
std::optional<QString> Store::lerConexaoAutomatica(const QString& conta) const {
    return _p().lerTexto(chaveConexaoAutomaticaParaTeste(conta));
}
QCoro::Task<bool> Store::gravarConexaoAutomatica(QString conta, QString texto) {
    return _gravar(chaveConexaoAutomaticaParaTeste(conta), std::move(texto));
}

bool Store::pushLigado(const QString& tipo) const {
    // On unless a false was stored: a missing key, or a value that is not a bool, gives true.
    return _p().lerBool(ch::prefixoPush + tipo).value_or(true);
}

bool Store::conviteAprenderVisto() const {
    if (!_preferenciasCarregadas) return false;
    return _bool(ch::aprenderConvite, false);
}

QCoro::Task<> Store::setConviteAprenderVisto() {
    // Unlike the setters that return a bool, this one turns a refused write into an exception, so
    // a caller has to await the task to learn of the failure.
    const bool ok = co_await _gravar(ch::aprenderConvite, true);
    if (!ok) throw ErroDeEstado(QStringLiteral("preferencias"));
}

std::optional<QString> Store::aprenderEstado(const QString& itemId) const {
    if (!_preferenciasCarregadas) return std::nullopt;
    return _p().lerTexto(ch::prefixoAprender + digest(itemId));
}

QCoro::Task<> Store::setAprenderEstado(QString itemId, QString texto) {
    const bool ok = co_await _gravar(ch::prefixoAprender + digest(itemId), std::move(texto));
    if (!ok) throw ErroDeEstado(QStringLiteral("preferencias"));
}

// ---- Learning-wiki cache: at most 20 documents besides index documents, written one
// at a time in call order.

std::optional<QString> Store::wikiCache(const QString& artigo) const {
    if (!_preferenciasCarregadas) return std::nullopt;
    return _p().lerTexto(ch::prefixoWiki + artigo);
}

// One link in the chain of cache writes, shared by the write that made it and by the one queued
// behind it.
struct Store::GravacaoWiki {
    bool concluida = false;
    std::coroutine_handle<> seguinte; // the write started right after this one
};

QCoro::Task<> Store::_gravarWiki(QString artigo, QString texto) {
    const QString chave = ch::prefixoWiki + artigo;
    // Replacing a document that is already stored adds none, so nothing has to leave for it.
    if (!_p().contem(chave)) {
        QStringList documentos;
        // The keys come in ascending text order, so the one evicted is the first in that order
        // that is not an index, regardless of its age or use.
        for (const QString& k : _p().chaves()) {
            if (k.startsWith(ch::prefixoWiki)) documentos << k;
        }
        if (documentos.size() >= maximoDeDocumentosDaWiki) {
            // Index documents are never evicted.
            auto alvo = std::find_if(documentos.cbegin(), documentos.cend(),
                                     [](const QString& k) { return !k.endsWith(QLatin1String("/indice")); });
            if (alvo != documentos.cend()) {
                // The old document goes first, and a failed removal ends the write before the new
                // one is stored. `alvo` points into `documentos`, which lives in this coroutine's
                // frame and so outlasts the wait.
                const bool removido = co_await _remover(*alvo);
                if (!removido) throw ErroDeEstado(QStringLiteral("cache"));
            }
        }
    }
    const bool gravado = co_await _gravar(chave, std::move(texto));
    if (!gravado) throw ErroDeEstado(QStringLiteral("cache"));
}

QCoro::Task<> Store::setWikiCache(QString artigo, QString texto) {
    // Waits for the previous write of the chain, whatever its outcome. It holds a bare
    // pointer: the awaiter may be copied, and `anterior` below keeps the link alive.
    struct EsperaPelaAnterior {
        GravacaoWiki* anterior;
        bool await_ready() const noexcept { return anterior->concluida; }
        // A link has room for one waiter, which is enough because each call takes the tail and
        // puts its own link there before it can suspend.
        void await_suspend(std::coroutine_handle<> h) noexcept { anterior->seguinte = h; }
        void await_resume() const noexcept {}
    };

    // Taking the tail and replacing it happen with no suspension between them, which is what fixes
    // the call order. With writes A, B and C called in a row, A finds no tail, B waits on A's link
    // and C on B's.
    auto anterior = _gravacaoWiki;
    auto minha = std::make_shared<GravacaoWiki>();
    _gravacaoWiki = minha;
    // The store may be destroyed while this coroutine is suspended. The weak pointer is a local
    // copy, so it can be asked after a wait without touching `this`.
    const std::weak_ptr<bool> vivo = _vivo;

    if (anterior) co_await EsperaPelaAnterior{anterior.get()};
    std::exception_ptr falha;
    // With the store gone the write is skipped, but the link is still closed below, so that the
    // writes queued behind resume and end as well.
    if (!vivo.expired()) {
        try {
            co_await _gravarWiki(std::move(artigo), std::move(texto));
        } catch (...) {
            // Held back until the link is closed; letting it escape here would leave the next
            // write suspended for good.
            falha = std::current_exception();
        }
    }

    minha->concluida = true;
    // Emptying the handle while taking it ensures that the waiter is resumed once.
    if (auto h = std::exchange(minha->seguinte, {})) {
        // On the next turn, so the next write never runs inside this one's frame.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
    if (vivo.expired()) co_return;
    // Cleared only when no later call has put its own link at the tail; resetting it then would
    // let a new write start without waiting for the queued ones.
    if (_gravacaoWiki == minha) _gravacaoWiki.reset();
    // The failure reaches the caller of this write alone; the next one in the chain runs
    // regardless.
    if (falha) std::rethrow_exception(falha);
}
