// The prompt-queue state and the operations on a conversation's queue that work the same
// for a local and a shared queue: stop-on-error, settings, reordering and the failed items.

#include "core/fila_prompts/app_fila.h"

#include "core/fila_prompts/anfitriao_das_filas.h"
#include "core/fila_prompts/fila_compartilhada.h"

#include "core/texto/idioma.h"

#include <algorithm>
#include <utility>

namespace {

// Not owned: nothing here deletes the host, so it has to be replaced or removed through
// instalarAnfitriao before it is destroyed.
AnfitriaoDasFilas* anfitriaoInstalado = nullptr;

} // namespace

// Access creates the queue, as with QHash, and notes its place in `ordem`. The test must precede
// the lookup, which would insert the id and hide that it was new. Touching "b", "a" and "b" again
// leaves the order "b", "a".
QList<Message>& FilasLocais::operator[](const QString& id) {
    if (!porConversa.contains(id)) ordem.append(id);
    return porConversa[id];
}

// Both containers must hold the same ids. A conversation that is removed and used again goes to
// the end of the order.
void FilasLocais::remove(const QString& id) {
    if (porConversa.remove(id) > 0) ordem.removeAll(id);
}

// Only hides the record while the queue is empty. It is not removed here, so it would show again
// if prompts were queued while it is still in `paradas`.
std::optional<ParadaDaFila> EstadoFilasPrompts::paradaDe(const QString& conversaId) const {
    // A stop record of an empty queue means nothing.
    if (filaDe(conversaId).isEmpty()) return std::nullopt;
    const auto it = paradas.constFind(conversaId);
    if (it == paradas.cend()) return std::nullopt;
    return *it;
}

// Returns the shared-queue state to its starting values. The local queues and the stop records,
// `locais` and `paradas`, are not touched here.
void EstadoFilasPrompts::limpar() {
    // Discarding comes before the map is emptied. Suspended operations hold their own shared_ptr
    // to a queue and learn only from its `descartada` flag that it is no longer in use.
    for (const auto& f : std::as_const(compartilhadas))
        if (f) f->descartar();
    redirecionadas.clear();
    compartilhadas.clear();
    vinculadas.clear();
    aplicadas.clear();
    tomadasEm.clear();
    pausarAoTerminar.clear();
    pararEmErroLocal.clear();
    itensAbertos.clear();
    mensagensDosItens.clear();
    estimador.limpar();
    donoDoHistorico.clear();
    medidas.clear();
    medidos.clear();
    canais.clear();
    chavesDeConteudo.clear();
    emPreparo.clear();
    preparos.clear();
    itensRemotos.clear();
    vinculos.clear();
    ultimoPulso.clear();
    ultimaConsulta.clear();
    consultarLogo.clear();
    ultimaDescoberta = 0;
    relogioDeConsulta.reset();
    consultando = false;
    descobrindo = false;
    pausadasNoServidor.clear();
    // Lets a new synchronisation start at once, even if an earlier pass is still suspended; that
    // pass no longer clears the flag when it finds its life over.
    sincronizandoChaves = false;
    ultimaSincroniaDeChaves = 0;
    envelopesRecebidos.clear();
    entregasDeChave.clear();
    conflitosDeChave.clear();
    impressoesNovas.clear();
    itensIlegiveis.clear();
    // Coroutines that noted the earlier number compare it after an await and stop before changing
    // the new state, as retomarFila does.
    ++geracao;
}

namespace FilasDePrompts {

bool temAnfitriao() {
    return anfitriaoInstalado != nullptr;
}

// Q_ASSERT vanishes when QT_NO_DEBUG is defined, so code that may run without a host has to ask
// temAnfitriao() first.
AnfitriaoDasFilas& anfitriao() {
    Q_ASSERT(anfitriaoInstalado);
    return *anfitriaoInstalado;
}

// Handing back the previous host lets the caller put it back later.
AnfitriaoDasFilas* instalarAnfitriao(AnfitriaoDasFilas* anfitriao) {
    return std::exchange(anfitriaoInstalado, anfitriao);
}

EstadoFilasPrompts& estadoDasFilas() {
    return anfitriao().estadoDasFilas();
}

VizinhosDasFilas& vizinhos() {
    return anfitriao().vizinhosDasFilas();
}

// Null when the conversation has no shared queue. The returned copy keeps the queue alive across a
// caller's awaits, even if limpar() empties the map meanwhile.
std::shared_ptr<FilaRemota> filaCompartilhadaDe(const QString& conversaId) {
    return estadoDasFilas().compartilhadas.value(conversaId);
}

// Holding the lease is not enough: the queue must be ready and in use, this device must be its
// executor, and the item must still be listed as "running". An item missing from the list counts
// as not alive.
bool leaseDoPlanoViva(const QString& conversaId, const QString& mensagemId) {
    const auto fila = filaCompartilhadaDe(conversaId);
    if (!fila || fila->descartada || !fila->pronta || !fila->executor()) return false;
    if (!fila->leases.contains(mensagemId)) return false;
    for (const Json& item : fila->itens()) {
        const Json* id = json::campo(item, "id");
        const Json* estado = json::campo(item, "state");
        if (id && json::formaDeTexto(*id) == mensagemId)
            return estado && estado->is_string() && json::qs(*estado) == u"running";
    }
    return false;
}

// Doubles as the test of whether a prompt is shared: null means that the conversation has no
// shared queue or that the queue does not list this id.
std::shared_ptr<FilaRemota> filaRemotaDoItem(const QString& conversaId, const QString& mensagemId) {
    const auto fila = filaCompartilhadaDe(conversaId);
    if (!fila) return nullptr;
    for (const Json& item : fila->itens()) {
        const Json* id = json::campo(item, "id");
        if (id && json::formaDeTexto(*id) == mensagemId) return fila;
    }
    return nullptr;
}

// The server's flag wins when the snapshot carries it as a boolean. Otherwise the local choice
// applies, and with none made the queue does not stop on errors.
bool pararFilaEmErro(const QString& conversaId) {
    if (const auto fila = filaCompartilhadaDe(conversaId)) {
        const Json* v = json::campo(fila->retrato, "stop_on_error");
        if (v && v->is_boolean()) return v->get<bool>();
    }
    return estadoDasFilas().pararEmErroLocal.value(conversaId, false);
}

// For a shared queue the local flag stays unchanged, so pararFilaEmErro gives the new value only
// once the queue's snapshot carries it.
QCoro::Task<> definirPararFilaEmErro(QString conversaId, bool valor) {
    if (const auto fila = filaCompartilhadaDe(conversaId)) {
        // A shared queue keeps the flag on the server, for every device.
        const QString acao = QStringLiteral("settings");
        const Json corpo{{"stop_on_error", valor}};
        const std::optional<qint64> revisao;
        co_await fila->operar(acao, corpo, revisao);
        co_return;
    }
    estadoDasFilas().pararEmErroLocal.insert(conversaId, valor);
    anfitriao().filasMudaram();
}

namespace {

// False means just that there is no shared queue to configure. "notify" is sent only when `avisar`
// has a value, so leaving it out differs from sending false.
QCoro::Task<bool> configurar(QString conversaId, QString acao, std::optional<bool> avisar) {
    const auto fila = filaCompartilhadaDe(conversaId);
    if (!fila) co_return false;
    Json corpo = Json::object();
    if (avisar) corpo["notify"] = *avisar;
    const std::optional<qint64> revisao;
    co_await fila->operar(acao, corpo, revisao);
    co_await aplicarFilaCompartilhada(conversaId, fila);
    // The queue may have been discarded during the awaits above; starting the drain on its behalf
    // would then be pointless.
    if (!fila->descartada) anfitriao().agendarFila();
    co_return true;
}

} // namespace

QCoro::Task<> retomarFila(QString conversaId) {
    if (estadoDasFilas().filaDe(conversaId).isEmpty()) co_return;
    const auto fila = filaCompartilhadaDe(conversaId);
    if (fila && estadoDasFilas().vinculadas.contains(conversaId)) {
        // Paused on the server, the queue stays paused for every device until it resumes there;
        // a refusal leaves the stop record where it is.
        const qint64 geracao = estadoDasFilas().geracao;
        const QString acao = QStringLiteral("resume");
        const Json corpo = Json::object();
        const std::optional<qint64> revisao;
        co_await fila->operar(acao, corpo, revisao);
        co_await aplicarFilaCompartilhada(conversaId, fila);
        // If the state was cleared while the server answered, the stop record may belong to a
        // newer state and must stay.
        if (estadoDasFilas().geracao != geracao) co_return;
    }
    estadoDasFilas().paradas.remove(conversaId);
    anfitriao().filasMudaram();
    anfitriao().agendarFila();
}

QCoro::Task<bool> configurarFilaCompartilhada(QString conversaId, QString acao, std::optional<bool> avisar) {
    return configurar(std::move(conversaId), std::move(acao), avisar);
}

// `para` names a gap in the list as it was before the move, from 0 to n, where n is the end.
// Taking the prompt out shifts later gaps down by one: in A B C D, moving 1 to 3 inserts at 2 and
// gives A C B D, while moving 3 to 1 gives A D B C.
QCoro::Task<bool> reordenarFilaEm(QString conversaId, int de, int para) {
    QList<Message> nova = estadoDasFilas().filaDe(conversaId);
    const int n = int(nova.size());
    if (de < 0 || de >= n || para < 0 || para > n) co_return false;
    const Message movida = nova.takeAt(de);
    nova.insert(para > de ? para - 1 : para, movida);
    const auto compartilhada = filaCompartilhadaDe(conversaId);
    const auto ehCompartilhado = [&](const Message& m) {
        return filaRemotaDoItem(conversaId, m.id) != nullptr;
    };
    if (!compartilhada || std::none_of(nova.cbegin(), nova.cend(), ehCompartilhado)) {
        // Must come before the call below, which receives only the conversation's id and so has to
        // find the new order in the state.
        estadoDasFilas().locais[conversaId] = nova;
        co_await anfitriao().persistirOrdemDaFila(conversaId);
    } else {
        // Shared items are ordered by the server, for every device; a mix of local prompts and
        // shared items has no order both sides could keep.
        if (!std::all_of(nova.cbegin(), nova.cend(), ehCompartilhado)) co_return false;
        // The whole order is sent, not the single move: the example above would send A, C, B, D.
        Json ids = Json::array();
        for (const Message& m : std::as_const(nova))
            ids.push_back(json::js(m.id));
        const QString acao = QStringLiteral("reorder");
        const Json corpo{{"ids", ids}};
        const std::optional<qint64> revisao;
        co_await compartilhada->operar(acao, corpo, revisao);
        co_await aplicarFilaCompartilhada(conversaId, compartilhada);
    }
    anfitriao().filasMudaram();
    co_return true;
}

// Keeps the order of the shared list. A local queue gives an empty list, and an item without an id
// is still reported, with an empty id.
QList<FalhaDaFila> falhasDaFila(const QString& conversaId) {
    QList<FalhaDaFila> falhas;
    const auto fila = filaCompartilhadaDe(conversaId);
    if (!fila) return falhas;
    for (const Json& item : fila->itens()) {
        const Json* estado = json::campo(item, "state");
        if (!estado || !estado->is_string()) continue;
        const QString e = json::qs(*estado);
        if (e != u"failed" && e != u"interrupted" && e != u"expired") continue;
        const Json* id = json::campo(item, "id");
        falhas.append({id ? json::formaDeTexto(*id) : QString(), _motivoDeFalhaDaFila(item)});
    }
    return falhas;
}

// Prefers the error text of the opened item, where text made only of spaces counts as none.
// Without one, "expired" has its own sentence, and "failed" and "interrupted" share the general
// one.
QString _motivoDeFalhaDaFila(const Json& item) {
    const Json* id = json::campo(item, "id");
    const Json aberto = id ? estadoDasFilas().itensAbertos.value(json::formaDeTexto(*id)) : Json::object();
    if (const Json* erro = json::campo(aberto, "error"); erro && erro->is_string()) {
        const QString texto = json::qs(*erro);
        if (!texto.trimmed().isEmpty()) return texto;
    }
    const Json* estado = json::campo(item, "state");
    if (estado && estado->is_string() && json::qs(*estado) == u"expired")
        return idioma::t(QStringLiteral("Item expirado antes de executar"));
    return idioma::t(QStringLiteral("Item interrompido ou com falha"));
}

// The two notices are independent and can appear together. The first comes from receberEnvelopes,
// which marks a conversation when relayed keys differ from the stored ones.
QStringList avisosDaFila(const QString& conversaId) {
    QStringList avisos;
    if (estadoDasFilas().conflitosDeChave.contains(conversaId))
        avisos << idioma::t(QStringLiteral("O servidor entregou chaves diferentes das guardadas neste aparelho "
                                           "para esta fila compartilhada. As chaves guardadas foram mantidas."));
    if (!estadoDasFilas().itensIlegiveis.value(conversaId).isEmpty())
        avisos << idioma::t(QStringLiteral("Alguns pedidos da fila compartilhada não puderam ser abertos neste "
                                           "aparelho e ficaram de fora."));
    return avisos;
}

// Empty unless receberEnvelopes stored a first content key for the conversation since the state
// was last cleared. Reading it does not remove it.
QString impressaoDaChaveNova(const QString& conversaId) {
    return estadoDasFilas().impressoesNovas.value(conversaId);
}

} // namespace FilasDePrompts
