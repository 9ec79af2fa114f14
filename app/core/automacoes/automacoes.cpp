/*
 * Keeps a list of scheduled automations: it loads them from a JSON file, starts the due ones
 * through the host's agents, records how their runs end and merges the list with the account's
 * copy. The timer that carregar sets up calls verificarVencidas, which passes due ids to
 * _despachar; manual and remote requests get there through executarAgora. _despachar saves the
 * record before it starts the task, and registrarConclusao later finds it by task id. The methods
 * are coroutines over one shared _lista, so a pointer into it has to be looked up again by id
 * after a co_await.
 */
#include "core/automacoes/automacoes.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/diagnostico/log_local.h"
#include "core/nucleo/leitura_limitada.h"
#include "plataforma/pastas.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The automations file is this program's own JSON; more is not one of ours.
constexpr qint64 kTetoDoArquivo = 8 << 20;
constexpr qint64 kMsPorMinuto = 60'000;
constexpr qint64 kDiaMs = 86'400'000;
constexpr qint64 kSemanaMs = 604'800'000;
// Task ends that came before their run learnt the task's id (a worker that failed at once).
constexpr qsizetype kConclusoesGuardadas = 64;

// These texts go into ultimoEstado and from there into the file and the account's records, so a
// reworded one leaves the old text in what was already stored.
const QString kIniciando = u"iniciando"_s;
const QString kRodando = u"rodando"_s;
const QString kFalhouAoIniciar = u"falhou ao iniciar"_s;
const QString kInterrompida = u"interrompida"_s;

// An absent field gives a null QString, which the isEmpty tests in fromJson treat like an empty
// one.
QString textoDe(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

// The default stands in whenever inteiroTruncado gives no value, so a counter or revision missing
// from a record reads as 0.
qint64 numeroDe(const Json& o, const char* chave, qint64 padrao = 0) {
    return json::inteiroTruncado(o, chave).value_or(padrao);
}

// Only a stored boolean false gives false; an absent field or another type gives true. A record
// without "ativa" is therefore active, and one without "pendente_sync" still waits to be synced.
bool falsoSoSeGuardadoFalso(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return !(v && v->is_boolean() && !v->get<bool>());
}

// The opposite default: only a stored boolean true counts, so a missing field, the number 1 or the
// text "true" all read as false.
bool verdadeiro(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v && v->is_boolean() && v->get<bool>();
}

// An empty value leaves its key out of the object; fromJson reads the missing key back as empty
// text, so nothing is lost on the way.
void ponTexto(Json& o, const char* chave, const QString& valor) {
    if (!valor.isEmpty()) o[chave] = json::js(valor);
}

} // namespace

// ---- Schedule

namespace automacoes {

// These names are the stored and synced form of the frequency, so renaming one makes fromJson
// refuse the records that carry the old name. The last return serves a value outside the enum.
QString nomeDe(FrequenciaAutomacao f) {
    switch (f) {
    case FrequenciaAutomacao::umaVez:
        return u"umaVez"_s;
    case FrequenciaAutomacao::aCadaHora:
        return u"aCadaHora"_s;
    case FrequenciaAutomacao::diariamente:
        return u"diariamente"_s;
    case FrequenciaAutomacao::semanalmente:
        return u"semanalmente"_s;
    }
    return u"umaVez"_s;
}

// Searches with nomeDe itself, so both directions share one spelling, and the match is exact, case
// included. A frequency added to the enum has to be added to this list too, or its records are
// refused on loading.
std::optional<FrequenciaAutomacao> frequenciaDoNome(const QString& nome) {
    for (FrequenciaAutomacao f : {FrequenciaAutomacao::umaVez, FrequenciaAutomacao::aCadaHora,
                                  FrequenciaAutomacao::diariamente, FrequenciaAutomacao::semanalmente})
        if (nomeDe(f) == nome) return f;
    return std::nullopt;
}

qint64 limitarIntervalo(qint64 minutos) {
    return std::clamp(minutos, kIntervaloMinimoMinutos, kIntervaloMaximoMinutos);
}

// Zero means that there is no repetition, and proximaDepois then leaves the time alone. The
// interval counts only for aCadaHora: 90 minutes, if within the limits, gives 90 * 60,000 =
// 5,400,000 ms. Clamping here again covers a record that came in without passing through fromJson.
qint64 periodoMs(FrequenciaAutomacao frequencia, qint64 intervaloMinutos) {
    switch (frequencia) {
    case FrequenciaAutomacao::umaVez:
        return 0;
    case FrequenciaAutomacao::aCadaHora:
        return limitarIntervalo(intervaloMinutos) * kMsPorMinuto;
    case FrequenciaAutomacao::diariamente:
        return kDiaMs;
    case FrequenciaAutomacao::semanalmente:
        return kSemanaMs;
    }
    return 0;
}

// Steps along the grid set by the planned time, not from the moment of the run, so a late run does
// not shift the schedule and missed times are skipped in one jump. With proxima 1000, periodo 300
// and desde 1700, 700 / 300 + 1 = 3 steps give 1900. With desde 1600 it is 1900 too, because the
// result must lie after desde.
qint64 proximaDepois(qint64 proxima, qint64 periodo, qint64 desde) {
    if (periodo <= 0) return proxima;
    // The number of whole periods that still leave the result at or before `desde`, plus one.
    __int128 passos = 1;
    if (proxima <= desde) passos = (__int128(desde) - proxima) / periodo + 1;
    // The sum is held in 128 bits so that extreme stored times cannot overflow it. A result beyond
    // qint64 is pinned to the maximum rather than wrapping to a negative time, which would be due
    // at once.
    const __int128 resultado = __int128(proxima) + passos * periodo;
    if (resultado > std::numeric_limits<qint64>::max()) return std::numeric_limits<qint64>::max();
    return qint64(resultado);
}

} // namespace automacoes

// ---- The record

Json Automacao::toJson() const {
    // Used for the file, for the account and for rebuilding a record in trocarConversaDaSinapse.
    // atrasadaAoLigar is not written, so it ends with the process and has to be carried over by
    // hand when a record is rebuilt from this JSON.
    Json o = Json::object();
    o["id"] = json::js(id);
    o["titulo"] = json::js(titulo);
    o["instrucao"] = json::js(instrucao);
    ponTexto(o, "perfil", perfil);
    ponTexto(o, "sinapse_id", sinapseId);
    o["intervalo_minutos"] = intervaloMinutos;
    ponTexto(o, "provedor_id", provedorId);
    ponTexto(o, "modelo", modelo);
    o["conversa_id"] = json::js(conversaId);
    o["frequencia"] = json::js(automacoes::nomeDe(frequencia));
    o["proxima_execucao"] = proximaExecucao;
    o["ativa"] = ativa;
    o["executando"] = executando;
    if (ultimaExecucao) o["ultima_execucao"] = *ultimaExecucao;
    ponTexto(o, "ultimo_estado", ultimoEstado);
    ponTexto(o, "ultima_tarefa_id", ultimaTarefaId);
    o["execucoes"] = execucoes;
    ponTexto(o, "aparelho_id", aparelhoId);
    o["revisao"] = revisao;
    o["pendente_sync"] = pendenteSync;
    o["executar_agora_em"] = executarAgoraEm;
    o["executar_agora_confirmado_em"] = executarAgoraConfirmadoEm;
    if (aguardandoConfirmacao) o["aguardando_confirmacao"] = true;
    return o;
}

// A record needs an id, a conversation, an instruction, a known frequency and a positive numeric
// next time; without one of them it is refused whole. The other fields fall back to empty text, 0
// or their default.
std::optional<Automacao> Automacao::fromJson(const Json& o, bool recuperarInterrompida) {
    if (!o.is_object()) return std::nullopt;
    Automacao a;
    a.id = textoDe(o, "id").trimmed();
    a.conversaId = textoDe(o, "conversa_id").trimmed();
    a.instrucao = textoDe(o, "instrucao").trimmed();
    if (a.id.isEmpty() || a.conversaId.isEmpty() || a.instrucao.isEmpty()) return std::nullopt;
    const Json* frequencia = json::campo(o, "frequencia");
    const auto f = frequencia && frequencia->is_string() ? automacoes::frequenciaDoNome(json::qs(*frequencia))
                                                         : std::nullopt;
    if (!f) return std::nullopt;
    a.frequencia = *f;
    const Json* proxima = json::campo(o, "proxima_execucao");
    if (!proxima || !proxima->is_number()) return std::nullopt;
    a.proximaExecucao = numeroDe(o, "proxima_execucao");
    if (a.proximaExecucao <= 0) return std::nullopt;

    a.titulo = textoDe(o, "titulo").trimmed();
    a.aparelhoId = textoDe(o, "aparelho_id").trimmed();
    a.perfil = textoDe(o, "perfil").trimmed();
    a.provedorId = textoDe(o, "provedor_id").trimmed();
    a.modelo = textoDe(o, "modelo").trimmed();
    a.ultimoEstado = textoDe(o, "ultimo_estado");
    // Kept untrimmed, because registrarConclusao compares the task id character by character.
    a.ultimaTarefaId = textoDe(o, "ultima_tarefa_id");
    a.sinapseId = textoDe(o, "sinapse_id");

    a.ultimaExecucao = json::inteiroTruncado(o, "ultima_execucao");
    a.execucoes = numeroDe(o, "execucoes");
    a.intervaloMinutos =
        automacoes::limitarIntervalo(numeroDe(o, "intervalo_minutos", automacoes::kIntervaloPadraoMinutos));
    a.revisao = numeroDe(o, "revisao");
    a.executarAgoraEm = numeroDe(o, "executar_agora_em");
    a.executarAgoraConfirmadoEm = numeroDe(o, "executar_agora_confirmado_em");

    a.aguardandoConfirmacao = verdadeiro(o, "aguardando_confirmacao");
    a.ativa = falsoSoSeGuardadoFalso(o, "ativa");
    a.pendenteSync = falsoSoSeGuardadoFalso(o, "pendente_sync");
    const bool rodava = verdadeiro(o, "executando");
    // With the flag set, a record stored as running is taken for a run that was cut short: it is
    // free to start again and its state says so. Merging a sync or changing the conversation
    // passes false, because there the run may still be alive in this process.
    if (recuperarInterrompida) {
        a.executando = false;
        if (rodava) a.ultimoEstado = kInterrompida;
    } else {
        a.executando = rodava;
    }
    return a;
}

// ---- The manager

Automacoes::Automacoes(AnfitriaoDasAutomacoes& anfitriao) : _anfitriao(anfitriao) {}

Automacoes::~Automacoes() = default;

// Returns a copy, which a caller can hold across a co_await while the list changes.
std::optional<Automacao> Automacoes::porId(const QString& id) const {
    for (const Automacao& a : _lista)
        if (a.id == id) return a;
    return std::nullopt;
}

// The pointer holds only until _lista changes: an append, a removal or a sync can move or destroy
// the element.
Automacao* Automacoes::_achar(const QString& id) {
    for (Automacao& a : _lista)
        if (a.id == id) return &a;
    return nullptr;
}

bool Automacoes::relogioLigado() const {
    return _relogio && _relogio->ativo();
}

// Called after the write, so a failed _persistir raises no signal here. Passing false suits
// changes that concern this device alone, such as the person's confirmation.
void Automacoes::_avisar(bool sincronizar) {
    Q_EMIT mudou();
    if (sincronizar) _anfitriao.sincronizarAutomacoes();
}

// Without a support folder the path falls back to a temporary one that carries the process id,
// which keeps two processes running at the same time apart. tornarPrivada is applied on each call,
// before a path inside the folder is handed out.
QString Automacoes::_raiz() const {
    QString suporte = pastas::suporteDoApp();
    if (suporte.isEmpty())
        suporte = QDir(pastas::temporaria())
                      .filePath(u"lumora-automations-test-"_s +
                                QString::number(QCoreApplication::applicationPid()));
    const QString pasta = QDir(suporte).filePath(u"automations"_s);
    pastas::tornarPrivada(pasta);
    return pasta;
}

// In spite of its name, this is the path that carregar reads and _persistirAgora writes.
QString Automacoes::arquivoParaTeste() const {
    return QDir(_raiz()).filePath(u"automations.json"_s);
}

qint64 Automacoes::_proximaDepois(const Automacao& a, qint64 desde) const {
    return automacoes::proximaDepois(a.proximaExecucao,
                                     automacoes::periodoMs(a.frequencia, a.intervaloMinutos), desde);
}

// ---- Loading and writing

QCoro::Task<> Automacoes::carregar() {
    _lista.clear();
    _apagadas.clear();
    _estadoInvalido.reset();
    const QString caminho = arquivoParaTeste();
    QFile arquivo(caminho);
    // A missing file just gives an empty list, with nothing logged.
    if (arquivo.exists()) {
        QString falha;
        try {
            if (!arquivo.open(QIODevice::ReadOnly))
                throw ErroDeArquivo(u"Não consegui ler o arquivo de automações."_s, caminho);
            const Json raiz = json::ler(nucleo::lerDispositivo(arquivo, kTetoDoArquivo, caminho));
            arquivo.close();
            if (!raiz.is_object()) throw json::ErroDeFormato("o arquivo de automações não é um objeto");
            const Json* lista = json::campo(raiz, "automacoes");
            // A missing list is accepted as empty, but one of the wrong type makes the whole file
            // count as damaged, so that a copy is kept before anything replaces it.
            if (lista && !lista->is_array()) throw json::ErroDeFormato("\"automacoes\" não é uma lista");
            if (lista)
                for (const Json& item : *lista) {
                    if (!item.is_object()) continue;
                    // A record that fromJson refuses is left out, and so is absent from the next
                    // file written, without making the rest of the file invalid.
                    if (auto a = Automacao::fromJson(item)) _lista.append(std::move(*a));
                }
            const Json* apagadas = json::campo(raiz, "apagadas");
            if (apagadas && apagadas->is_object())
                for (auto it = apagadas->begin(); it != apagadas->end(); ++it) {
                    const QString id = QString::fromStdString(it.key()).trimmed();
                    if (id.isEmpty()) continue;
                    // numeroDe reads a field of an object, so the bare revision is wrapped first:
                    // an entry "x": 7 becomes {"v": 7} and is read as 7.
                    Json par = Json::object();
                    par["v"] = it.value();
                    _apagadas.insert(id, numeroDe(par, "v"));
                }
        } catch (...) {
            // The error is kept as text and dealt with below, because C++ does not allow co_await
            // inside a catch handler.
            falha = depuracao::textoDoErro(std::current_exception());
        }
        if (!falha.isNull()) {
            // Set before the copy is tried and cleared only once it succeeds. If the copy fails,
            // the path stays here and _persistirAgora tries again before it writes over the file.
            _estadoInvalido = caminho;
            QString copia;
            try {
                copia = co_await ArquivoAtomico::preservarInvalido(caminho);
                _estadoInvalido.reset();
            } catch (...) {
                Json dados = Json::object();
                dados["erro"] = json::js(depuracao::textoDoErro(std::current_exception()));
                _anfitriao.log().registrar(u"automacoes_estado_backup_falhou"_s, u"erro"_s, dados);
            }
            Json dados = Json::object();
            dados["erro"] = json::js(falha);
            if (!copia.isEmpty()) dados["copia_preservada"] = json::js(copia);
            _anfitriao.log().registrar(u"automacoes_estado_invalido"_s, u"erro"_s, dados);
        }
    }
    const qint64 agora = relogio::agoraMs();
    // Remembers what was already due at startup. _despachar takes an id out when the clock starts
    // it and marks that run as late, so later runs of the same automation do not carry the mark.
    _vencidasAoCarregar.clear();
    _perguntadas.clear();
    for (const Automacao& a : std::as_const(_lista))
        if (a.proximaExecucao <= agora) _vencidasAoCarregar.insert(a.id);
    // Assigning a new timer destroys the one of an earlier call, so loading twice does not leave
    // two clocks ticking. Nothing is dispatched from here directly; due automations wait for a
    // tick.
    _relogio = std::make_unique<relogio::Temporizador>();
    _relogio->setRepetir(true);
    connect(_relogio.get(), &relogio::Temporizador::disparou, this,
            [this] { assincrono::soltar(verificarVencidas(), u"[automacoes] verificação: "_s); });
    _relogio->iniciar(automacoes::kVerificacaoMs);
    Q_EMIT mudou();
}

// Puts the write into _gravacao, behind those already waiting. The JSON is built only when its
// turn comes, so a write holds the changes made up to that moment, not only those of its caller. A
// failure is printed to stderr and still reaches the caller.
QCoro::Task<> Automacoes::_persistir() {
    // Named first (see core/base/gcc12.h).
    std::function<QCoro::Task<>()> passo = [this]() -> QCoro::Task<> {
        std::exception_ptr falha;
        try {
            co_await _persistirAgora();
        } catch (...) {
            falha = std::current_exception();
        }
        if (falha) {
            const QByteArray linha =
                (u"[automacoes] falha ao persistir: "_s + depuracao::textoDoErro(falha) + u"\n"_s).toUtf8();
            std::fputs(linha.constData(), stderr);
            std::rethrow_exception(falha);
        }
    };
    co_await _gravacao.executar<void>(std::move(passo));
}

QCoro::Task<> Automacoes::_persistirAgora() {
    // An unreadable file is never replaced before a copy of it was kept.
    if (_estadoInvalido) {
        // If this copy fails too, the exception leaves before the reset and before the write, so
        // the unreadable file stays in place and the next write tries again. When the file is gone
        // there is nothing to keep.
        if (QFile::exists(*_estadoInvalido)) co_await ArquivoAtomico::preservarInvalido(*_estadoInvalido);
        _estadoInvalido.reset();
    }
    Json lista = Json::array();
    for (const Automacao& a : std::as_const(_lista))
        lista.push_back(a.toJson());
    Json apagadas = Json::object();
    for (auto it = _apagadas.cbegin(); it != _apagadas.cend(); ++it)
        apagadas[json::utf8(it.key())] = it.value();
    Json raiz = Json::object();
    raiz["versao"] = 1;
    raiz["automacoes"] = std::move(lista);
    raiz["apagadas"] = std::move(apagadas);
    co_await ArquivoAtomico::gravarBytes(arquivoParaTeste(), json::bytes(raiz));
}

// The clock stops first, so that no further tick adds writes behind the empty step. Only writes
// already queued are waited for, not tasks still running.
QCoro::Task<> Automacoes::encerrar() {
    if (_relogio) _relogio->parar();
    _relogio.reset();
    // An empty step behind every pending write.
    std::function<QCoro::Task<>()> nada = []() -> QCoro::Task<> { co_return; };
    co_await _gravacao.executar<void>(std::move(nada));
}

// ---- Dispatch

QCoro::Task<> Automacoes::verificarVencidas() {
    // A tick can begin while an earlier one still waits for an answer or a write. executando,
    // _emDespacho and _perguntadas keep the clock from starting or asking about the same
    // automation twice.
    const qint64 agora = relogio::agoraMs();
    QStringList vencidas;
    for (const Automacao& a : std::as_const(_lista))
        if (a.ativa && !a.executando && a.proximaExecucao <= agora) vencidas << a.id;
    // One failing automation does not cost the others their turn: the first error is thrown after
    // the loop and later ones are dropped.
    std::exception_ptr primeiraFalha;
    for (const QString& id : std::as_const(vencidas)) {
        // Each is looked at again: an earlier dispatch or a sync may have changed it.
        const Automacao* a = _achar(id);
        if (!a || !a->ativa || a->executando || a->proximaExecucao > agora) continue;
        try {
            if (a->aguardandoConfirmacao) {
                if (!co_await _perguntarSeAguarda(id, false)) continue;
                // The person may have taken long to answer, so the record is looked up and tested
                // again. agora remains the time at which this check began, and it is also what
                // _despachar records as the time of the run.
                a = _achar(id);
                if (!a || !a->ativa || a->executando || a->proximaExecucao > agora) continue;
            }
            co_await _despachar(id, agora, false);
        } catch (...) {
            if (!primeiraFalha) primeiraFalha = std::current_exception();
        }
    }
    if (primeiraFalha) std::rethrow_exception(primeiraFalha);
}

// Neither ativa nor the schedule is looked at, so an inactive automation can be run by hand.
// Passing true when asking lets the person be asked again after an earlier question went
// unanswered or was refused.
QCoro::Task<> Automacoes::executarAgora(QString id) {
    const Automacao* a = _achar(id);
    // A run whose task still runs is not started twice.
    if (!a || a->executando) co_return;
    if (a->aguardandoConfirmacao && !co_await _perguntarSeAguarda(id, true)) co_return;
    a = _achar(id);
    if (!a || a->executando) co_return;
    co_await _despachar(id, relogio::agoraMs(), true);
}

// Neither revisao nor pendenteSync changes, because the confirmation belongs to this device and
// paraSincronia leaves it out. The state is cleared only while it still says that it waits, so the
// outcome of a run is not wiped.
QCoro::Task<> Automacoes::confirmarNesteAparelho(QString id) {
    Automacao* a = _achar(id);
    if (!a || !a->aguardandoConfirmacao) co_return;
    a->aguardandoConfirmacao = false;
    if (a->ultimoEstado == kAguardandoConfirmacao) a->ultimoEstado.clear();
    co_await _persistir();
    _avisar(false);
}

// The agents of the moment when they answer the confirmation, else none.
AgentesDasAutomacoes* Automacoes::_confirmador() {
    AgentesDasAutomacoes* const agentes = _anfitriao.agentesDasAutomacoes();
    return agentes && agentes->responde(AgentesDasAutomacoes::Controle::confirmar) ? agentes : nullptr;
}

// True means that the automation may go on to run. A missing record, nobody to ask, a question
// already put, a refusal or a change made meanwhile all give false.
QCoro::Task<bool> Automacoes::_perguntarSeAguarda(QString id, bool deNovo) {
    const Automacao* a = _achar(id);
    if (!a) co_return false;
    if (!a->aguardandoConfirmacao) co_return true;
    // The key holds just what is being confirmed, so a changed instruction, profile or
    // conversation lets the clock ask anew. The zero characters keep neighbouring fields apart:
    // "ab" with "c" does not give the same key as "a" with "bc".
    const QString versao = a->id + QChar(0) + a->instrucao + QChar(0) + a->perfil + QChar(0) + a->conversaId;
    AgentesDasAutomacoes* const agentes = _confirmador();
    if (!agentes || (!deNovo && _perguntadas.contains(versao))) co_return false;
    // Noted before the wait, or the next tick would open a second question while the first is
    // still on screen.
    _perguntadas.insert(versao);
    const Automacao copia = *a;
    bool sim = false;
    try {
        sim = co_await agentes->confirmarPedidoRemoto(copia);
    } catch (...) {
        // An error while asking counts as a no, since sim is still false.
        depuracao::escrever(u"[automacoes] confirmação recusada: "_s +
                            depuracao::textoDoErro(std::current_exception()));
    }
    // What was confirmed is what the person saw: a sync that changed it meanwhile waits again.
    const Automacao* viva = _achar(id);
    if (!sim || !viva || viva->instrucao != copia.instrucao || viva->perfil != copia.perfil ||
        viva->conversaId != copia.conversaId)
        co_return false;
    co_await confirmarNesteAparelho(id);
    co_return true;
}

// The person is asked each time, even if the automation was confirmed before, because the request
// did not come from this device's own clock or controls.
QCoro::Task<> Automacoes::executarPedidoRemoto(QString id) {
    const Automacao* a = _achar(id);
    if (!a || a->executando || _emDespacho.contains(id)) co_return;
    AgentesDasAutomacoes* const agentes = _confirmador();
    if (!agentes) co_return;
    const Automacao copia = *a;
    bool sim = false;
    try {
        sim = co_await agentes->confirmarPedidoRemoto(copia);
    } catch (...) {
        depuracao::escrever(u"[automacoes] pedido remoto recusado: "_s +
                            depuracao::textoDoErro(std::current_exception()));
        sim = false;
    }
    if (!sim) co_return;
    // The person saw this instruction and said yes here: it counts as the confirmation.
    if (const Automacao* viva = _achar(id); viva && viva->instrucao == copia.instrucao &&
                                            viva->perfil == copia.perfil &&
                                            viva->conversaId == copia.conversaId)
        co_await confirmarNesteAparelho(id);
    // If the content changed while the question was open, the yes was not recorded above, and
    // executarAgora asks again as long as the record still waits for confirmation.
    co_await executarAgora(id);
}

// Marks the run and saves it, starts the task, then stores the task's id. A refusal by the first
// checks leaves the record untouched, so a due automation stays due and is tried again at a later
// tick.
QCoro::Task<> Automacoes::_despachar(QString id, qint64 quando, bool manual) {
    {
        AgentesDasAutomacoes* const agentes = _anfitriao.agentesDasAutomacoes();
        if (!agentes || !agentes->responde(AgentesDasAutomacoes::Controle::iniciar)) co_return;
        const Automacao* a = _achar(id);
        if (!a) co_return;
        if (agentes->responde(AgentesDasAutomacoes::Controle::permitir) && !agentes->permiteExecutar(*a)) co_return;
    }
    if (_emDespacho.contains(id)) co_return;
    // Covers the whole start, including the time in which the task runs but its id is not yet
    // known here. Each way out below has to remove the id, or the automation could not be started
    // or edited again in this session.
    _emDespacho.insert(id);

    std::exception_ptr falha;
    // Once the task runs, a failed write of its id does not make the run one that failed to start.
    bool iniciou = false;
    try {
        Automacao* a = _achar(id);
        // The && skips the removal on a manual run, so the id stays in the set and a later run by
        // the clock is still marked as late.
        a->atrasadaAoLigar = !manual && _vencidasAoCarregar.remove(id);
        a->executando = true;
        a->ultimaExecucao = quando;
        a->ultimoEstado = kIniciando;
        // Attempts are counted, so a start that fails below stays in the total.
        a->execucoes += 1;
        // The schedule moves and is saved before the task starts, so a crash or a failed start
        // does not repeat the same time. A daily run planned for day 1 at 09:00 and started on day
        // 3 at 10:00 is next due on day 4 at 09:00. A single run is switched off instead, and a
        // manual one changes neither.
        if (!manual) {
            if (a->frequencia == FrequenciaAutomacao::umaVez)
                a->ativa = false;
            else
                a->proximaExecucao = _proximaDepois(*a, quando);
        }
        co_await _persistir();
        _avisar(true);
        // What runs is the automation as it is now (a sync may have changed or removed it).
        const Automacao* agora = _achar(id);
        // The failure branch below then finds no record to mark and only logs the error.
        if (!agora) throw ErroDeEstado(u"A automação foi removida antes de iniciar."_s);
        const Automacao copia = *agora;
        // Asked again: the agents named may have changed while the record was written (as a
        // starter gone meanwhile, none left fails the start).
        AgentesDasAutomacoes* const iniciador = _anfitriao.agentesDasAutomacoes();
        if (!iniciador || !iniciador->responde(AgentesDasAutomacoes::Controle::iniciar)) throw std::bad_function_call();
        const QString tarefa = co_await iniciador->iniciarExecucao(copia);
        iniciou = true;
        // The object may have been replaced by a sync meanwhile: the live one gets the id.
        if (Automacao* viva = _achar(id)) {
            viva->ultimaTarefaId = tarefa;
            viva->executando = true;
            viva->ultimoEstado = kRodando;
            // The task ended before its id was known here.
            if (const auto fim = _conclusoesSemDono.find(tarefa); fim != _conclusoesSemDono.end()) {
                // The task failed or finished before iniciarExecucao returned, and
                // registrarConclusao had kept its end. Without this the record would stay running,
                // since no second end is due.
                viva->executando = false;
                viva->ultimoEstado = fim.value();
                _conclusoesSemDono.erase(fim);
            }
            co_await _persistir();
            _avisar(true);
        }
    } catch (...) {
        falha = std::current_exception();
    }
    // The task is alive, so the record stays marked as running. Its id is already in memory, which
    // lets registrarConclusao end the run later even though the write failed.
    if (falha && iniciou) {
        _emDespacho.remove(id);
        std::rethrow_exception(falha);
    }
    // A failed start is logged and shown in the state but not thrown on; the caller sees an
    // exception only if handling the failure itself fails.
    if (falha) {
        const QString texto = depuracao::textoDoErro(falha);
        try {
            if (Automacao* viva = _achar(id)) {
                viva->executando = false;
                viva->ultimoEstado = kFalhouAoIniciar;
            }
            Json dados = Json::object();
            dados["automacao"] = json::js(id);
            dados["erro"] = json::js(texto);
            _anfitriao.log().registrar(u"automacao_falhou_ao_iniciar"_s, u"erro"_s, dados);
            // Sent before the write, so the failed state is shown even when the disk refuses it.
            Q_EMIT mudou();
            co_await _persistir();
        } catch (...) {
            _emDespacho.remove(id);
            throw;
        }
    }
    _emDespacho.remove(id);
}

// ---- Changes

QCoro::Task<Automacao> Automacoes::criar(QString conversaId, FrequenciaAutomacao frequencia,
                                         QString instrucao, QString modelo, QString perfil,
                                         qint64 primeiraExecucao, QString provedorId, QString titulo) {
    conversaId = conversaId.trimmed();
    instrucao = instrucao.trimmed();
    // Tested after trimming, because fromJson would refuse such a record at the next load.
    if (conversaId.isEmpty() || instrucao.isEmpty())
        throw ErroDeArgumento(u"Automação precisa de conversa e instrução."_s);
    Automacao a;
    // Two made within one microsecond still get their own ids.
    qint64 us = relogio::agoraUs();
    while (_achar(u"auto-"_s + QString::number(us)))
        ++us;
    a.id = u"auto-"_s + QString::number(us);
    a.titulo = titulo.trimmed().isEmpty() ? u"Automação"_s : titulo.trimmed();
    a.instrucao = instrucao;
    a.perfil = perfil.trimmed();
    a.provedorId = provedorId.trimmed();
    a.modelo = modelo.trimmed();
    a.conversaId = conversaId;
    a.frequencia = frequencia;
    a.proximaExecucao = primeiraExecucao;
    // If this is still empty, paraSincronia fills in the device's id when the record goes out.
    a.aparelhoId = _idAparelho;
    _lista.append(a);
    Q_EMIT mudou();
    co_await _persistir();
    _anfitriao.sincronizarAutomacoes();
    co_return a;
}

QCoro::Task<> Automacoes::atualizar(FrequenciaAutomacao frequencia, QString id, QString instrucao,
                                    qint64 proximaExecucao, QString titulo) {
    return atualizar(frequencia, std::move(id), std::move(instrucao), proximaExecucao, std::move(titulo),
                     OpcoesDaEdicao{});
}

QCoro::Task<> Automacoes::atualizar(FrequenciaAutomacao frequencia, QString id, QString instrucao,
                                    qint64 proximaExecucao, QString titulo, OpcoesDaEdicao opcoes) {
    Automacao* a = _achar(id);
    instrucao = instrucao.trimmed();
    if (!a || instrucao.isEmpty()) throw ErroDeArgumento(u"Automação inválida ou sem instrução."_s);
    // _emDespacho is asked as well, because a very short run can be back to not executing while
    // its start is still being written. These checks come before the first change, so a refused
    // edit leaves the record whole.
    if (a->executando || _emDespacho.contains(id))
        throw ErroDeEstado(u"Não é possível editar uma automação em execução."_s);
    // The raised number is how aplicarSincronia recognises this edit as newer: a local 6 stands
    // against the 5 that the account still holds.
    a->revisao += 1;
    a->titulo = titulo.trimmed().isEmpty() ? u"Automação"_s : titulo.trimmed();
    a->instrucao = instrucao;
    a->frequencia = frequencia;
    a->proximaExecucao = proximaExecucao;
    // An option that is not set leaves its field alone, while one set to empty text clears it.
    if (opcoes.modelo) a->modelo = opcoes.modelo->trimmed();
    if (opcoes.perfil) a->perfil = opcoes.perfil->trimmed();
    if (opcoes.provedorId) a->provedorId = opcoes.provedorId->trimmed();
    if (opcoes.intervaloMinutos) a->intervaloMinutos = automacoes::limitarIntervalo(*opcoes.intervaloMinutos);
    // Edited here, by the person: what it runs is theirs now.
    a->aguardandoConfirmacao = opcoes.aguardarConfirmacao;
    // The flag and the state text move together; a state other than the waiting one, such as the
    // result of the last run, is left as it is.
    if (a->aguardandoConfirmacao)
        a->ultimoEstado = kAguardandoConfirmacao;
    else if (a->ultimoEstado == kAguardandoConfirmacao)
        a->ultimoEstado.clear();
    a->pendenteSync = true;
    co_await _persistir();
    _avisar(true);
}

// revisao stays the same, and at equal revisions aplicarSincronia keeps the local ativa, so this
// choice outlives a reply. An automation switched on again with its time already past is due at
// the next check.
QCoro::Task<> Automacoes::definirAtiva(QString id, bool ativa) {
    Automacao* a = _achar(id);
    if (!a) co_return;
    a->ativa = ativa;
    a->pendenteSync = true;
    co_await _persistir();
    _avisar(true);
}

QCoro::Task<> Automacoes::excluir(QString id) {
    const Automacao* a = _achar(id);
    if (!a) co_return;
    // The revision is read before the removal, which destroys the record a points to. The entry in
    // _apagadas lets paraSincronia tell the account which revision was deleted.
    _apagadas.insert(id, a->revisao);
    _lista.removeIf([&](const Automacao& x) { return x.id == id; });
    co_await _persistir();
    _avisar(true);
}

QCoro::Task<> Automacoes::registrarConclusao(QString tarefaId, QString estado) {
    if (tarefaId.isEmpty()) co_return;
    Automacao* a = nullptr;
    for (Automacao& x : _lista)
        if (x.ultimaTarefaId == tarefaId) a = &x;
    if (!a) {
        // A run still waiting for its task's id finds the end here.
        if (!_emDespacho.isEmpty()) {
            // Makes room when 64 ends are already held. The one dropped is first in the
            // container's order, not necessarily the oldest. With no start under way, an unknown
            // task's end is not kept at all.
            if (_conclusoesSemDono.size() >= kConclusoesGuardadas)
                _conclusoesSemDono.erase(_conclusoesSemDono.begin());
            _conclusoesSemDono.insert(tarefaId, estado);
        }
        co_return;
    }
    a->executando = false;
    a->ultimoEstado = estado;
    co_await _persistir();
    _avisar(true);
}

// Tests and clears in one step, so the caller gets true only once for each late run. Nothing is
// written, since the mark is not part of the file.
bool Automacoes::limparAtrasadaAoLigar(const QString& id) {
    Automacao* a = _achar(id);
    if (!a || !a->atrasadaAoLigar) return false;
    a->atrasadaAoLigar = false;
    return true;
}

// Undoes the interrupted state given on loading when the task turns out to go on. ultimaTarefaId
// is left alone, so the end of that same task still finds this record.
QCoro::Task<> Automacoes::registrarRetomada(QString id) {
    Automacao* a = _achar(id);
    if (!a) co_return;
    a->executando = true;
    a->ultimoEstado = kRodando;
    co_await _persistir();
    _avisar(false);
}

QList<Automacao> Automacoes::daConversa(const QString& conversaId) const {
    QList<Automacao> r;
    for (const Automacao& a : _lista)
        if (a.conversaId == conversaId) r << a;
    return r;
}

QCoro::Task<> Automacoes::adicionarDaSinapse(Automacao automacao) {
    // A repeated call with a known id changes nothing, not even the stored content.
    if (_achar(automacao.id)) co_return;
    _lista.append(std::move(automacao));
    co_await _persistir();
    _avisar(true);
}

QCoro::Task<> Automacoes::trocarConversaDaSinapse(QString antiga, QString nova) {
    if (antiga == nova) co_return;
    bool trocou = false;
    for (Automacao& a : _lista) {
        // Only automations tied to a sinapse move, and a running one keeps its conversation.
        if (a.sinapseId.isEmpty() || a.conversaId != antiga || a.executando) continue;
        Json registro = a.toJson();
        registro["conversa_id"] = json::js(nova);
        registro["pendente_sync"] = true;
        // Going through fromJson applies the same checks as loading: if the new conversation is
        // blank, the record is refused and the old one stays as it was.
        auto refeita = Automacao::fromJson(registro, false);
        if (!refeita) continue;
        refeita->atrasadaAoLigar = a.atrasadaAoLigar;
        a = std::move(*refeita);
        trocou = true;
    }
    if (!trocou) co_return;
    co_await _persistir();
    _avisar(true);
}

// ---- The account

Json Automacoes::paraSincronia() const {
    Json lista = Json::array();
    for (const Automacao& a : _lista) {
        Json e = a.toJson();
        // The interval and the confirmation here never leave this device.
        e.erase("intervalo_minutos");
        e.erase("aguardando_confirmacao");
        e["aparelho_id"] = json::js(a.aparelhoId.isEmpty() ? _idAparelho : a.aparelhoId);
        lista.push_back(std::move(e));
    }
    // A deletion travels as a small marker with its revision, because a record that is simply
    // absent would not say that it was removed.
    for (auto it = _apagadas.cbegin(); it != _apagadas.cend(); ++it) {
        Json m = Json::object();
        m["id"] = json::js(it.key());
        m["revisao"] = it.value();
        m["apagada"] = true;
        m["aparelho_id"] = json::js(_idAparelho);
        lista.push_back(std::move(m));
    }
    return lista;
}

// Collects the merged records first and then rebuilds _lista, with no co_await until the list is
// complete, so no other coroutine sees it half merged. The returned ids are those with a new
// request to run now; starting them is left to the caller.
QCoro::Task<QStringList> Automacoes::aplicarSincronia(Json recebidas, QString idAparelho) {
    _idAparelho = idAparelho;
    QStringList ordem;
    QHash<QString, Automacao> porIdRecebido;
    QStringList agora;
    // The local automations by id (a reply of a thousand records is merged in one pass);
    // deletions are applied after the pass.
    QHash<QString, qsizetype> indice;
    // The positions stay valid during the pass because _lista is not resized until after it.
    for (qsizetype i = 0; i < _lista.size(); ++i)
        indice.insert(_lista[i].id, i);
    QSet<QString> apagar;
    if (recebidas.is_array())
        for (const Json& e : recebidas) {
            if (!e.is_object()) continue;
            const Json* dono = json::campo(e, "aparelho_id");
            if ((dono ? json::formaDeTexto(*dono) : QString()) != idAparelho) continue;
            const QString id = textoDe(e, "id").trimmed();
            if (id.isEmpty()) continue;
            const auto pos = indice.constFind(id);
            // An id deleted earlier in the same reply counts as having no local record, so it does
            // not inherit anything from the one about to go.
            Automacao* local = pos != indice.cend() && !apagar.contains(id) ? &_lista[*pos] : nullptr;
            qint64 revisaoRecebida = 0;
            try {
                revisaoRecebida = numeroDe(e, "revisao");
            } catch (...) {
                continue;
            }
            // At equal revisions the deletion wins: a local 4 against a deletion at 3 stays and
            // goes up again, while 4 against 4 is removed.
            if (verdadeiro(e, "apagada")) {
                // A deletion older than a local edit does not take the newer automation away.
                if (local && local->revisao > revisaoRecebida) {
                    local->pendenteSync = true;
                    continue;
                }
                apagar.insert(id);
                _apagadas.remove(id);
                continue;
            }
            Json copia = e;
            copia["pendente_sync"] = false;
            // A reply that does not mention the link must not cut the local automation off from
            // its sinapse.
            if (!json::campo(e, "sinapse_id"))
                copia["sinapse_id"] = json::js(local ? local->sinapseId : QString());
            copia["intervalo_minutos"] =
                local ? local->intervaloMinutos : automacoes::kIntervaloPadraoMinutos;
            std::optional<Automacao> a;
            try {
                a = Automacao::fromJson(copia, false);
            } catch (...) {
                depuracao::escrever(u"[automacoes] registro da conta ignorado: "_s +
                                    depuracao::textoDoErro(std::current_exception()));
            }
            if (!a) continue;
            // What the account says of this device's confirmation is never taken: a record new
            // here, or one that runs something else than the local one, waits for the person.
            a->aguardandoConfirmacao = !local || local->aguardandoConfirmacao ||
                                       a->instrucao != local->instrucao || a->perfil != local->perfil ||
                                       a->conversaId != local->conversaId;
            if (local && local->revisao > a->revisao) {
                // The account holds an older revision: the local one stays and goes up again.
                Automacao mantida = *local;
                mantida.pendenteSync = true;
                // The request to run now is taken even from an older record, so an edit here does
                // not swallow a request made elsewhere.
                mantida.executarAgoraEm = std::max(local->executarAgoraEm, a->executarAgoraEm);
                a = std::move(mantida);
            } else if (local) {
                // Only this device runs its automations: how its runs went is known here, and
                // a reply computed before a run began or ended never takes that back.
                a->executando = local->executando;
                a->ultimaExecucao = local->ultimaExecucao;
                a->ultimoEstado = local->ultimoEstado;
                a->ultimaTarefaId = local->ultimaTarefaId;
                a->execucoes = std::max(local->execucoes, a->execucoes);
                a->atrasadaAoLigar = local->atrasadaAoLigar;
                // When the received revision is higher, the account's ativa and next time are used
                // instead, as part of the newer edit.
                if (a->revisao == local->revisao) {
                    // The same edit: the schedule moved by runs here stays.
                    a->ativa = local->ativa;
                    a->proximaExecucao = local->proximaExecucao;
                }
                a->executarAgoraEm = std::max(local->executarAgoraEm, a->executarAgoraEm);
                a->executarAgoraConfirmadoEm =
                    std::max(local->executarAgoraConfirmadoEm, a->executarAgoraConfirmadoEm);
            }
            if (a->aguardandoConfirmacao && !a->executando) a->ultimoEstado = kAguardandoConfirmacao;
            // A request is open while its time is later than the last one answered. With a request
            // at 2000 and the last answer at 1000, the id is returned and 2000 is stored as
            // answered, so the same reply arriving again starts nothing. The mark is saved before
            // the caller gets the ids.
            if (a->executarAgoraConfirmadoEm < a->executarAgoraEm) {
                a->executarAgoraConfirmadoEm = a->executarAgoraEm;
                if (!agora.contains(id)) agora << id;
            }
            // An id that comes twice keeps its first place in the order but takes the last
            // content.
            if (!porIdRecebido.contains(id)) ordem << id;
            porIdRecebido.insert(id, std::move(*a));
        }
    if (!apagar.isEmpty()) _lista.removeIf([&](const Automacao& a) { return apagar.contains(a.id); });

    // Another device's automation keeps its place and its device: only this device's pending
    // ones move behind the received records (never a second copy under the same id).
    auto deste = [&](const Automacao& a) { return a.aparelhoId == idAparelho || a.aparelhoId.isEmpty(); };
    QList<Automacao> pendentes;
    for (const Automacao& a : std::as_const(_lista))
        if (deste(a) && a.pendenteSync && !porIdRecebido.contains(a.id)) pendentes << a;
    // This device's records are all taken out and put back from the reply and from pendentes,
    // which was copied beforehand. One that was already synced and is no longer in the reply
    // therefore disappears here as well.
    _lista.removeIf(deste);
    for (const QString& id : std::as_const(ordem)) {
        Automacao a = porIdRecebido.value(id);
        a.aparelhoId = idAparelho;
        _lista.append(std::move(a));
    }
    for (Automacao& a : pendentes) {
        a.aparelhoId = idAparelho;
        _lista.append(std::move(a));
    }
    for (const QString& id : std::as_const(ordem))
        _apagadas.remove(id);
    co_await _persistir();
    // Only the signal is sent: asking the host to sync from here would answer each sync with
    // another one.
    Q_EMIT mudou();
    co_return agora;
}

