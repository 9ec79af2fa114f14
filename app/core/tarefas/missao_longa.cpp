#include "core/tarefas/missao_longa.h"

#include "core/base/erros.h"
#include "core/base/json.h"
#include "core/base/relogio.h"
#include "core/registros/ids.h"
#include "core/registros/models.h"

#include <algorithm>

bool MissaoLonga::emAndamento() const {
    switch (estado) {
    case EstadoMissaoLonga::ativa:
    case EstadoMissaoLonga::aguardandoTarefa:
    case EstadoMissaoLonga::aguardandoRede:
    case EstadoMissaoLonga::aguardandoSsh:
    case EstadoMissaoLonga::aguardandoContinuacao:
        return true;
    default:
        return false;
    }
}

qint64 MissaoLonga::duracao() const {
    const bool correndo =
        estado == EstadoMissaoLonga::ativa || estado == EstadoMissaoLonga::aguardandoTarefa ||
        estado == EstadoMissaoLonga::aguardandoRede || estado == EstadoMissaoLonga::aguardandoSsh;
    const qint64 fim = correndo ? relogio::agoraMs() : atualizadaEm;
    return std::max<qint64>(0, fim - iniciadaEm);
}

TarefaDaMissao TarefaDaMissao::concluir(qint64 quando, QString texto, bool deuCerto) const {
    TarefaDaMissao fim = *this;
    fim.terminouEm = quando;
    fim.resumo = std::move(texto);
    fim.ok = deuCerto;
    return fim;
}

MissoesLongas& MissoesLongas::instance() {
    static MissoesLongas m;
    return m;
}

QCoro::Task<> MissoesLongas::carregar() {
    co_return;
}

std::optional<MissaoLonga> MissoesLongas::daConversa(const QString& conversaId) const {
    for (const MissaoLonga& m : _missoes)
        if (m.conversaId == conversaId) return m;
    return std::nullopt;
}

MissaoLonga* MissoesLongas::_daConversa(const QString& conversaId) {
    for (MissaoLonga& m : _missoes)
        if (m.conversaId == conversaId) return &m;
    return nullptr;
}

bool MissoesLongas::podeIniciarCiclo(const QString& conversaId, const PoliticaTarefasLongas& politica) const {
    if (!politica.ativas) return true;
    const auto propria = daConversa(conversaId);
    if (propria && propria->emAndamento()) return true;
    const auto rodando = std::count_if(_missoes.begin(), _missoes.end(), [](const MissaoLonga& m) {
        return m.estado == EstadoMissaoLonga::ativa;
    });
    return rodando < std::clamp<qint64>(politica.simultaneas, 1, 32);
}

QCoro::Task<std::optional<MissaoLonga>>
MissoesLongas::iniciarCiclo(qint64 agora, QString conversaId, QString rotuloDoExecutor, QString executorId,
                            QString modelo, QString pedido, QStringList criterios,
                            PoliticaTarefasLongas politica, QString projetoId, QString provedorId) {
    Q_UNUSED(rotuloDoExecutor)
    Q_UNUSED(criterios)
    Q_UNUSED(provedorId)
    if (!politica.ativas || !podeIniciarCiclo(conversaId, politica)) co_return std::nullopt;
    if (MissaoLonga* m = _daConversa(conversaId)) {
        if (m->emAndamento() || m->estado == EstadoMissaoLonga::pausada) {
            if (!m->projetoId.isEmpty() && m->projetoId != projetoId) {
                _mudarEstado(conversaId, EstadoMissaoLonga::pausada, QString());
                throw ErroDeEstado(QStringLiteral("O projeto da conversa mudou durante a missão. Restaure o "
                                                  "projeto original antes de continuar."));
            }
            if (!m->executorId.isEmpty() && m->executorId != executorId) {
                _mudarEstado(conversaId, EstadoMissaoLonga::pausada, QString());
                throw ErroDeEstado(
                    QStringLiteral("O executor da conversa mudou durante a missão. Reconecte o "
                                   "executor original antes de continuar."));
            }
            m->estado = EstadoMissaoLonga::ativa;
            m->ciclo += 1;
            if (!modelo.trimmed().isEmpty()) m->modelo = modelo;
            m->atualizadaEm = agora;
            m->_registrarMarco();
            const MissaoLonga copia = *m;
            Q_EMIT mudou();
            co_return copia;
        }
        _missoes.removeIf([&](const MissaoLonga& x) { return x.conversaId == conversaId; });
    }
    MissaoLonga nova;
    nova.id = app_state::newId();
    nova.conversaId = conversaId;
    nova.pedido = pedido;
    nova.iniciadaEm = agora;
    nova.ciclo = 1;
    nova.projetoId = projetoId;
    nova.executorId = executorId;
    nova.modelo = modelo;
    nova.atualizadaEm = agora;
    nova.cicloDoUltimoMarco = nova.ciclo;
    _missoes.append(nova);
    Q_EMIT mudou();
    co_return nova;
}

QCoro::Task<std::optional<DecisaoDaMissao>> MissoesLongas::concluirCiclo(qint64 agora, QString conversaId,
                                                                         std::optional<qint64> custoCentavos,
                                                                         const Message& mensagem,
                                                                         PoliticaTarefasLongas politica) {
    Q_UNUSED(politica)
    MissaoLonga* m = _daConversa(conversaId);
    if (!m) co_return std::nullopt;
    m->ultimaMensagemId = mensagem.id;
    m->atualizadaEm = agora;
    if (custoCentavos && *custoCentavos > 0) m->custoCentavos += *custoCentavos;
    if (mensagem.execucao) {
        // The turn's checkpoint, else its safe point.
        const Json* c = json::campo(mensagem.execucao->toJson(), "checkpoint");
        const Json* id = c ? json::campo(*c, "id") : nullptr;
        QString ponto = id && id->is_string() ? json::qs(*id) : QString();
        if (ponto.trimmed().isEmpty()) ponto = mensagem.execucao->pontoSeguro();
        if (!ponto.trimmed().isEmpty()) m->ultimoCheckpoint = ponto;
    }
    m->_registrarMarco();
    m->estado = mensagem.status == QLatin1String(models::statusConcluida) ? EstadoMissaoLonga::concluida
                                                                          : EstadoMissaoLonga::pausada;
    DecisaoDaMissao decisao{*m, false, 0};
    Q_EMIT mudou();
    co_return decisao;
}

void MissaoLonga::_registrarMarco() {
    const bool checkpointMudou = !ultimoCheckpoint.isEmpty() && ultimoCheckpoint != checkpointDoUltimoMarco;
    if (ciclo != cicloDoUltimoMarco || checkpointMudou) {
        marcos.append(MarcoDaMissaoLonga{atualizadaEm, ciclo, checkpointMudou});
        if (marcos.size() > kMarcosMaximos) marcos.remove(0, marcos.size() - kMarcosMaximos);
    }
    checkpointDoUltimoMarco = ultimoCheckpoint;
    cicloDoUltimoMarco = ciclo;
}

void MissoesLongas::_mudarEstado(const QString& conversaId, EstadoMissaoLonga estado, const QString& motivo) {
    MissaoLonga* m = _daConversa(conversaId);
    if (!m) return;
    m->estado = estado;
    m->motivo = motivo;
    m->atualizadaEm = relogio::agoraMs();
    Q_EMIT mudou();
}

QCoro::Task<> MissoesLongas::parar(QString conversaId, QString motivo) {
    _mudarEstado(conversaId, EstadoMissaoLonga::parada, motivo);
    co_return;
}

QCoro::Task<> MissoesLongas::pausar(QString conversaId, QString motivo) {
    MissaoLonga* m = _daConversa(conversaId);
    if (m && m->emAndamento()) _mudarEstado(conversaId, EstadoMissaoLonga::pausada, motivo);
    co_return;
}

QCoro::Task<> MissoesLongas::atualizarObjetivo(QString conversaId, QString texto) {
    constexpr qsizetype kObjetivoMaximo = 2'000;
    QString objetivo = texto.simplified().left(kObjetivoMaximo);
    // Never half a character at the cut.
    if (objetivo.size() == kObjetivoMaximo && objetivo.back().isHighSurrogate()) objetivo.chop(1);
    MissaoLonga* m = _daConversa(conversaId);
    if (!m || objetivo.isEmpty() || objetivo == m->pedido) co_return;
    m->pedido = objetivo;
    m->atualizadaEm = relogio::agoraMs();
    Q_EMIT mudou();
}

QCoro::Task<> MissoesLongas::registrarFalhaDeFinalizacao(qint64 agora, QString conversaId,
                                                         std::optional<qint64> custoCentavos,
                                                         const Message& mensagem, QString texto) {
    Q_UNUSED(agora)
    Q_UNUSED(custoCentavos)
    if (MissaoLonga* m = _daConversa(conversaId)) m->ultimaMensagemId = mensagem.id;
    _mudarEstado(conversaId, EstadoMissaoLonga::pausada, texto);
    co_return;
}

QCoro::Task<> MissoesLongas::registrarTarefa(qint64 agora, QString conversaId, QString tarefaId) {
    const QString id = tarefaId.trimmed();
    MissaoLonga* m = _daConversa(conversaId);
    if (!m || !m->emAndamento() || id.isEmpty()) co_return;
    for (const TarefaDaMissao& t : m->tarefas)
        if (t.id == id) co_return;
    TarefaDaMissao nova;
    nova.id = id;
    nova.inicio = agora;
    m->tarefas.append(nova);
    m->estado = EstadoMissaoLonga::aguardandoTarefa;
    m->proximoPasso = QStringLiteral("Aguardando a tarefa ") + id + QStringLiteral(" terminar.");
    m->atualizadaEm = agora;
    Q_EMIT mudou();
}

QCoro::Task<bool> MissoesLongas::concluirTarefa(qint64 agora, QString conversaId, QString resumo, bool ok,
                                                QString tarefaId) {
    constexpr qsizetype kResumoMaximo = 4'000;
    MissaoLonga* m = _daConversa(conversaId);
    if (!m) co_return false;
    auto vinculada = std::find_if(m->tarefas.begin(), m->tarefas.end(),
                                  [&](const TarefaDaMissao& t) { return t.id == tarefaId; });
    if (vinculada == m->tarefas.end()) co_return false;
    const auto rodando = [m] {
        return std::any_of(m->tarefas.cbegin(), m->tarefas.cend(),
                           [](const TarefaDaMissao& t) { return !t.terminouEm.has_value(); });
    };
    // A second report of the same end changes nothing.
    if (vinculada->terminouEm) co_return !rodando();
    *vinculada = vinculada->concluir(agora, resumo.left(kResumoMaximo), ok);
    const bool outras = rodando();
    // A task's end never undoes the person's pause or stop: waiting again would let the
    // mission's follow-up continue it on its own.
    if (m->emAndamento()) {
        m->estado = EstadoMissaoLonga::aguardandoTarefa;
        m->proximoPasso =
            outras ? QStringLiteral("Outras tarefas duráveis ainda estão em execução.")
                   : QStringLiteral("Tarefas concluídas; conferindo o resultado antes de prosseguir.");
    }
    m->atualizadaEm = agora;
    Q_EMIT mudou();
    co_return !outras;
}

QCoro::Task<> MissoesLongas::migrarProjetoLegado(QString projeto, QString conversaId, QString projetoId) {
    MissaoLonga* m = _daConversa(conversaId);
    if (m && m->projetoId == QStringLiteral("legado:") + projeto) m->projetoId = projetoId;
    co_return;
}

void MissoesLongas::_definirParaTeste(QList<MissaoLonga> missoes) {
    _missoes = std::move(missoes);
    Q_EMIT mudou();
}

void MissoesLongas::reiniciarParaTeste() {
    _missoes.clear();
}

const char* estadoMissaoNome(EstadoMissaoLonga estado) {
    switch (estado) {
    case EstadoMissaoLonga::ativa: return "ativa";
    case EstadoMissaoLonga::aguardandoTarefa: return "aguardandoTarefa";
    case EstadoMissaoLonga::aguardandoRede: return "aguardandoRede";
    case EstadoMissaoLonga::aguardandoSsh: return "aguardandoSsh";
    case EstadoMissaoLonga::aguardandoContinuacao: return "aguardandoContinuacao";
    case EstadoMissaoLonga::pausada: return "pausada";
    case EstadoMissaoLonga::limiteAtingido: return "limiteAtingido";
    case EstadoMissaoLonga::parada: return "parada";
    case EstadoMissaoLonga::concluida: return "concluida";
    }
    return "ativa";
}
