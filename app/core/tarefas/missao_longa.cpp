#include "core/tarefas/missao_longa.h"

#include "core/base/erros.h"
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
    Q_UNUSED(modelo)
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
    _missoes.append(nova);
    Q_EMIT mudou();
    co_return nova;
}

QCoro::Task<std::optional<DecisaoDaMissao>> MissoesLongas::concluirCiclo(qint64 agora, QString conversaId,
                                                                         std::optional<qint64> custoCentavos,
                                                                         const Message& mensagem,
                                                                         PoliticaTarefasLongas politica) {
    Q_UNUSED(agora)
    Q_UNUSED(custoCentavos)
    Q_UNUSED(politica)
    MissaoLonga* m = _daConversa(conversaId);
    if (!m) co_return std::nullopt;
    m->ultimaMensagemId = mensagem.id;
    m->estado = mensagem.status == QLatin1String(models::statusConcluida) ? EstadoMissaoLonga::concluida
                                                                          : EstadoMissaoLonga::pausada;
    DecisaoDaMissao decisao{*m, false, 0};
    Q_EMIT mudou();
    co_return decisao;
}

void MissoesLongas::_mudarEstado(const QString& conversaId, EstadoMissaoLonga estado, const QString& motivo) {
    MissaoLonga* m = _daConversa(conversaId);
    if (!m) return;
    m->estado = estado;
    m->motivo = motivo;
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

QCoro::Task<> MissoesLongas::registrarFalhaDeFinalizacao(qint64 agora, QString conversaId,
                                                         std::optional<qint64> custoCentavos,
                                                         const Message& mensagem, QString texto) {
    Q_UNUSED(agora)
    Q_UNUSED(custoCentavos)
    if (MissaoLonga* m = _daConversa(conversaId)) m->ultimaMensagemId = mensagem.id;
    _mudarEstado(conversaId, EstadoMissaoLonga::pausada, texto);
    co_return;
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
