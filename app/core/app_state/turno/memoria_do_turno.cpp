/*
 * Gives project memory sessions access to live services through callbacks, and writes a turn's
 * answer or a compaction's summary into that memory. Both writers log their failures and throw
 * nothing to the caller; the one for answers can also leave a warning to be shown. The callbacks
 * keep references to the conversation list and the account session, which must outlive every
 * session built with them.
 */
#include "core/app_state/turno/memoria_do_turno.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/servicos.h"
#include "core/base/depuracao.h"
#include "core/ferramentas/ferramentas.h"
#include "core/ssh/canal_sftp.h"
#include "core/texto/idioma.h"
#include "data/store.h"

namespace app_state {

AnfitriaoMemoriaProjeto anfitriaoDaMemoria(ListaDeConversas& lista, SessaoDaConta& conta) {
    AnfitriaoMemoriaProjeto a;
    // Searches the list at each call, so a session gets the conversation as it stands then; an
    // unknown id gives nullopt.
    a.conversa = [&lista](const QString& id) -> std::optional<Conversation> {
        for (const Conversation& c : lista.conversas())
            if (c.id == id) return c;
        return std::nullopt;
    };
    a.contaId = [&conta]() -> std::optional<QString> {
        return conta.conta() ? std::optional<QString>(conta.conta()->id) : std::nullopt;
    };
    // Both parameters are taken by value because the coroutine can suspend, and references to the
    // caller's objects might not survive the wait.
    a.sftpDaConversa = [](QString conversaId, Projeto projeto) -> QCoro::Task<std::shared_ptr<ClienteSsh>> {
        const std::shared_ptr<canal_sftp::CanalAberto> canal =
            co_await servicos::ferramentas().sftpDaConversa(conversaId, projeto);
        co_return canal ? canal->cliente : nullptr;
    };
    return a;
}

QCoro::Task<> concluirMemoriaDoTurno(std::shared_ptr<SessaoMemoriaProjeto> sessao, Message resposta) {
    try {
        co_await sessao->concluir(std::move(resposta));
    } catch (...) {
        depuracao::escrever(QStringLiteral("[memoria-projeto] registro do turno não feito: ") +
                            depuracao::textoDoErro(std::current_exception()));
        // A session that is no longer valid gets only the log line. Otherwise the warning is
        // stored under its key before `avisar()`, so whoever is notified can already read it.
        if (sessao->valida()) {
            CoordenadorMemoriaProjeto& c = sessao->coordenador();
            c.avisos.insert(sessao->chave(),
                            idioma::t(QStringLiteral("Não foi possível atualizar a memória do projeto.")));
            c.avisar();
        }
    }
}

QCoro::Task<> salvarResumoDoProjeto(CoordenadorMemoriaProjeto& coordenador, AnfitriaoMemoriaProjeto anfitriao,
                                    Conversation conversa, Message resumo,
                                    qint64 geracao, std::optional<Projeto> projeto, QString nome,
                                    qint64 atualizadaEm) {
    // Counts as generation 0 while the preferences are not loaded, which stops a summary that
    // began under any other generation.
    auto geracaoAgora = [] {
        Store& s = servicos::store();
        return s.preferenciasCarregadas() ? s.geracaoContaLocal() : 0;
    };
    try {
        if (geracaoAgora() != geracao || !projeto) co_return;
        const std::optional<Conversation> agora = anfitriao.conversa ? anfitriao.conversa(conversa.id) : std::nullopt;
        // A conversation missing from the list is judged by the copy received, so its absence
        // alone does not stop the save.
        const Conversation atual = agora.value_or(conversa);
        // Any update since the compaction drops the summary: with `atualizadaEm` 1000 and a
        // current `updatedAt` of 1005, nothing is written.
        if (atual.projeto != nome || atual.updatedAt != atualizadaEm) co_return;
        const std::optional<Projeto> registrado = servicos::projetos().porNome(nome);
        if (!registrado || registrado->identidadeNoCatalogo() != projeto->identidadeNoCatalogo()) co_return;
        const Projeto alvo = *registrado;
        const std::shared_ptr<SessaoMemoriaProjeto> sessao =
            co_await coordenador.abrir(std::move(anfitriao), Zona{}, atual, alvo);
        // The account may have changed while the session was opening, so the generation is
        // compared again before anything is saved.
        if (geracaoAgora() != geracao) co_return;
        co_await sessao->salvarResumo(std::move(resumo));
    } catch (...) {
        depuracao::escrever(QStringLiteral("[memoria-projeto] resumo não guardado no projeto: ") +
                            depuracao::textoDoErro(std::current_exception()));
    }
}

} // namespace app_state
