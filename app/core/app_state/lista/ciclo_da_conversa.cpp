// Renaming a conversation (mirrored to its server copy), the one write of a row by id,
// deleting it (confirmed by the
// account first when it syncs) with every trace of it on this device, its public share
// link, and a shared room's settings applied to the local conversation.

#include "core/app_state/envio/sessao_de_conversa.h"
#include "core/app_state/lista/lista_de_conversas.h"

#include "core/app_state/servicos.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/diagnostico/falha_de_sync.h"
#include "core/espelho/espelho.h"
#include "core/rede/transport_erro.h"
#include "core/registros/ids.h"
#include "core/terminal/terminal.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "data/store_cofre.h"
#include "sync/zu_sync.h"
#include "core/app_state/servicos.h"

#include <algorithm>

namespace {

// The account and the owner a rename or an adjustment started under.
struct Validade {
    QString dono;
    QString conta;
    qint64 geracao = 0;
};

Validade validadeAgora(const AnfitriaoDaLista& a) {
    return {a.contaDasConversas(), a.idDaConta(), servicos::store().geracaoContaLocal()};
}

bool aindaValida(const AnfitriaoDaLista& a, const Validade& v) {
    const Validade agora = validadeAgora(a);
    return agora.dono == v.dono && agora.conta == v.conta && agora.geracao == v.geracao;
}

bool deOutroDono(const AnfitriaoDaLista& a, const Conversation& c, const QString& dono) {
    const QString daConversa = a.normalizarDono(c.conta);
    return !daConversa.isEmpty() && daConversa != dono;
}

QStringList ordenada(QStringList lista) {
    lista.sort();
    return lista;
}

} // namespace

QCoro::Task<> ListaDeConversas::renomearConversa(QString id, QString nome) {
    const Validade v = validadeAgora(_anfitriao);
    std::optional<Conversation> lida = co_await servicos::db().getConversation(id);
    if (!lida || !aindaValida(_anfitriao, v) || deOutroDono(_anfitriao, *lida, v.dono)) co_return;
    const QString titulo = nome.trimmed().isEmpty() ? QStringLiteral("Sem título") : nome.trimmed();
    lida->title = titulo;
    // Automatic titling leaves a named conversation alone.
    lida->tituladaPorIa = true;
    lida->updatedAt = app_state::nowMs();
    co_await servicos::db().upsertConversation(*lida);
    const QString remoto = lida->remoteId.value_or(QString());
    if (aindaValida(_anfitriao, v) && !remoto.isEmpty() && _anfitriao.provedorDaSincronia() &&
        !_anfitriao.espelho().remotaAusenteNoServidor(remoto)) {
        // The mirror's write checks the account after every wait and keeps the revision.
        co_await _anfitriao.espelho().renomearNoServidor(*lida);
        if (!aindaValida(_anfitriao, v)) co_return;
    }
    if (!aindaValida(_anfitriao, v)) co_return;
    _anfitriao.mudarConversaAberta(id, [&](Conversation& aberta) {
        aberta.title = titulo;
        aberta.tituladaPorIa = true;
    });
    co_await recarregarConversas();
}

QCoro::Task<std::optional<Conversation>> ListaDeConversas::ajustarConversa(QString id,
                                                                           std::function<void(Conversation&)> mudar) {
    const Validade v = validadeAgora(_anfitriao);
    std::optional<Conversation> lida = co_await servicos::db().getConversation(id);
    if (!lida || !aindaValida(_anfitriao, v) || deOutroDono(_anfitriao, *lida, v.dono)) co_return std::nullopt;
    mudar(*lida);
    lida->id = id;
    lida->updatedAt = app_state::nowMs();
    co_await servicos::db().upsertConversation(*lida);
    if (!aindaValida(_anfitriao, v)) co_return lida;
    const Conversation salva = *lida;
    _anfitriao.mudarConversaAberta(id, [&](Conversation& aberta) { aberta = salva; });
    co_await recarregarConversas();
    co_return lida;
}

QCoro::Task<bool> ListaDeConversas::excluirConversa(QString id, bool noServidor, QString remoteTombstone) {
    const std::optional<Conversation> conversa = co_await servicos::db().getConversation(id);

    if (noServidor && conversa) {
        const auto perfil = _anfitriao.provedorDaSincronia();
        if (!perfil) {
            _anfitriao.definirErroDeSincronia(idioma::t(
                u"Não apaguei: conecte a conta para confirmar a exclusão em todos os aparelhos."_qs));
            Q_EMIT mudou();
            co_return false;
        }
        std::optional<QString> erro;
        try {
            const QString chave = co_await _anfitriao.chaveDoPerfil(perfil->id);
            const ZuSync cliente(perfil->baseUrl, chave, ZuSync::limitePadraoMs);
            QString idRemoto = conversa->remoteId.value_or(QString());
            const bool proprio = !idRemoto.isEmpty();
            if (!proprio) {
                const std::optional<QString> vinculado = co_await cliente.vinculoConfirmado(id);
                idRemoto = vinculado.value_or(QString());
            }
            if (!idRemoto.isEmpty()) {
                // The revision guards only the conversation's own server copy.
                const std::optional<qint64> revisao =
                    proprio && conversa->revision > 0 ? std::optional(conversa->revision) : std::nullopt;
                std::optional<LlmException> conflito;
                try {
                    co_await cliente.delete_(idRemoto, revisao);
                } catch (const LlmException& e) {
                    // Gone already counts as deleted.
                    if (e.status == 409)
                        conflito = e;
                    else if (e.status != 404)
                        throw;
                }
                if (conflito)
                    co_await _anfitriao.espelho().apagarRemotaReaplicando(cliente, idRemoto, *conflito);
            }
        } catch (const LlmException& e) {
            erro = e.status == 409
                       ? idioma::t(u"A conversa estava mudando em outro aparelho e ainda não foi "
                                   u"apagada. Tente apagar de novo em instantes."_qs)
                       : idioma::t(u"Não apaguei: a conta não confirmou a exclusão. "_qs) + e.mensagem;
        } catch (const CofreIndisponivel&) {
            erro = falha_de_sync::fraseDoCofreQueNaoRespondeu();
        } catch (...) {
            erro = idioma::t(u"Não apaguei: a conta não confirmou a exclusão. "_qs) +
                   depuracao::textoDoErro(std::current_exception());
        }
        if (erro) {
            _anfitriao.definirErroDeSincronia(*erro);
            Q_EMIT mudou();
            co_return false;
        }
    }

    // Sync never brings it back.
    if (conversa && conversa->sincroniza)
        co_await _anfitriao.espelho().marcarConversaApagada(*conversa, remoteTombstone);

    if (_anfitriao.conversaAberta() && _anfitriao.conversaAberta()->id == id) {
        _anfitriao.pararConversaAberta();
        _anfitriao.fecharConversaAberta();
        co_await servicos::store().setActiveConversation(std::nullopt);
    }

    _anfitriao.esquecerFila(id);
    _resumosEmCurso.remove(id);
    // Its summary's runner goes with it: a run still going writes nothing.
    _sincroniasDeResumo.remove(id);
    Store& s = servicos::store();
    if (s.preferenciasCarregadas()) {
        if (_resumos.remove(id) > 0) co_await s.setResumosConversas(_resumos);
        MapaDeListas escolhas = s.mcpsPorConversa();
        escolhas.remove(id);
        co_await s.setMcpsPorConversa(escolhas);
        MapaDeObjetos avisos = s.avisosMcp();
        if (avisos.remove(id) > 0) co_await s.setAvisosMcp(avisos);
        MapaDeListas cravados = s.mcpsCravados();
        if (cravados.remove(id) > 0) co_await s.setMcpsCravados(cravados);
    } else {
        _resumos.remove(id);
    }

    // No write of its live turn may land after the rows are gone.
    if (const auto sessao = _anfitriao.tirarSessao(id)) {
        sessao->cancelada = true;
        _anfitriao.encerrarFerramentasSemEsperar(sessao);
        _anfitriao.cancelarTemporizadoresDaSessao(sessao);
        if (sessao->fimDaResposta && !sessao->fimDaResposta->completado()) sessao->fimDaResposta->completar();
        if (auto assinatura = std::exchange(sessao->assinatura, nullptr)) {
            try {
                co_await falha_de_sync::cancelarEmSilencio(assinatura.get());
            } catch (...) {
                // Its errors do not stop the deletion.
            }
        }
        co_await sessao->filaDePersistencia.aguardar();
    }

    std::exception_ptr terminalFalhou;
    try {
        co_await servicos::terminais().descartar(id);
    } catch (...) {
        // The conversation goes all the same; its terminal is already out of the registry.
        terminalFalhou = std::current_exception();
    }
    if (terminalFalhou)
        depuracao::escrever(QStringLiteral("[terminal] descartar: ") + depuracao::textoDoErro(terminalFalhou));
    co_await servicos::db().excluirConversa(id);
    co_await recarregarConversas();
    co_return true;
}

namespace {
// The conversation by id: the open one's copy when it is that one, else the database's.
QCoro::Task<std::optional<Conversation>> conversaPorId(std::optional<Conversation> aberta, QString id) {
    if (id.isEmpty()) co_return std::nullopt;
    if (aberta && aberta->id == id) co_return aberta;
    co_return co_await servicos::db().getConversation(id);
}
} // namespace

QCoro::Task<Json> ListaDeConversas::compartilharConversa(QString id) {
    const std::optional<Conversation> conversa = co_await conversaPorId(_anfitriao.conversaAberta(), id);
    if (!conversa) throw ErroDeEstado(idioma::t(u"Abra uma conversa primeiro."_qs));
    const auto perfil = _anfitriao.provedorDaSincronia();
    if (!perfil) throw ErroDeEstado(idioma::t(u"Entre na sua conta para compartilhar uma conversa."_qs));
    QString idRemoto = conversa->remoteId.value_or(QString());
    const QString chave = co_await _anfitriao.chaveDoPerfil(perfil->id);
    const ZuSync cliente(perfil->baseUrl, chave, ZuSync::limitePadraoMs);
    if (idRemoto.isEmpty()) {
        const std::optional<QString> vinculado = co_await cliente.vinculo(id);
        idRemoto = vinculado.value_or(QString());
    }
    if (idRemoto.isEmpty())
        throw ErroDeEstado(idioma::t(u"Esta conversa ainda não subiu para a sua conta."_qs));
    co_return co_await cliente.compartilhar(idRemoto);
}

QCoro::Task<> ListaDeConversas::descompartilharConversa(QString id) {
    const std::optional<Conversation> conversa = co_await conversaPorId(_anfitriao.conversaAberta(), id);
    const auto perfil = _anfitriao.provedorDaSincronia();
    if (!conversa || !perfil) co_return;
    const QString idRemoto = conversa->remoteId.value_or(QString());
    if (idRemoto.isEmpty()) co_return;
    const QString chave = co_await _anfitriao.chaveDoPerfil(perfil->id);
    const ZuSync cliente(perfil->baseUrl, chave, ZuSync::limitePadraoMs);
    co_await cliente.descompartilhar(idRemoto);
}

QCoro::Task<> ListaDeConversas::ajustarConversaCompartilhada(QString id, std::optional<QStringList> mcps,
                                                             std::optional<QString> modelo,
                                                             std::optional<QString> thinking,
                                                             std::optional<QString> webMode) {
    const Validade v = validadeAgora(_anfitriao);
    std::optional<Conversation> c = _anfitriao.conversaAberta();
    if (!c || c->id != id) c = co_await servicos::db().getConversation(id);
    if (!c || !aindaValida(_anfitriao, v) || deOutroDono(_anfitriao, *c, v.dono)) co_return;

    bool alterou = false;
    const auto perfil = _anfitriao.provedorDaSincronia();
    if (modelo && !modelo->trimmed().isEmpty() && perfil &&
        !(c->providerId == perfil->id && c->model == modelo->trimmed())) {
        c->providerId = perfil->id;
        c->model = modelo->trimmed();
        alterou = true;
    }
    static const QStringList kModosDeWeb = {u"auto"_qs, u"on"_qs, u"off"_qs};
    if (webMode && kModosDeWeb.contains(*webMode) && *webMode != c->webMode) {
        c->webMode = *webMode;
        c->web = *webMode == u"on";
        alterou = true;
    }
    if (thinking && !thinking->isEmpty() && *thinking != c->thinking) {
        c->thinking = *thinking;
        alterou = true;
    }
    if (alterou) {
        co_await servicos::db().upsertConversation(*c);
        _anfitriao.mudarConversaAberta(id, [&](Conversation& aberta) { aberta = *c; });
    }
    if (!aindaValida(_anfitriao, v)) co_return;

    bool cravou = false;
    if (mcps) {
        Store& s = servicos::store();
        MapaDeListas cravados = s.preferenciasCarregadas() ? s.mcpsCravados() : MapaDeListas();
        const QStringList antes = cravados.value(id);
        const QSet<QString> novos(mcps->cbegin(), mcps->cend());
        const QSet<QString> velhos(antes.cbegin(), antes.cend());
        if (novos.size() != velhos.size() || !velhos.contains(novos)) {
            cravados.insert(id, ordenada(*mcps));
            if (s.preferenciasCarregadas()) co_await s.setMcpsCravados(cravados);
            cravou = true;
        }
    }
    if (!alterou && !cravou) co_return;
    if (aindaValida(_anfitriao, v)) Q_EMIT mudou();
}
