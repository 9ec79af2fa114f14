#pragma once

// A project-memory session binds one conversation to the memory files of its project for as
// long as nothing that identifies them changes: the local account, the settings store's
// account generation, the signed-in account, the conversation's account and project, and
// the project's catalogue identity. Once one of them changes the session is invalid for good
// ("project_memory_identity_changed"). Every write runs inside the permission layer's
// authorised write of the project root.
//
// At the end of a coding turn that did work the session records the turn in the day's
// journal, keeps a git point of the changed files (git repository, automatic checkpoints
// on) and adds a stage entry to the managed block: applied at once when the project's
// preference "automatica" is on, otherwise left as the pending proposal of the account and
// project. The coordinator opens sessions and keeps, per account and project, the pending
// proposal, the last update time and a warning; screens listen to it.

#include "core/checkpoints/filas_dos_pontos_git.h"
#include "core/memoria_projeto/memoria_projeto.h"
#include "core/permissoes/permissoes.h"
#include "core/registros/models.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class ClienteSsh;
class Store;
struct EscopoCheckpointComando;

// What the coordinator and its sessions use of the other wings: the settings store (the
// local account and its generation, the memory preferences), the permission doors (the
// authorised write scope) and the project registry; the store and the permissions are also
// what a stage's checkpoint reaches the project's files through. The root answers it with its
// process objects as they are at each call (a test that replaces one is seen at once).
class AnfitriaoDaMemoriaDosProjetos : public virtual AnfitriaoDosPontosGit,
                                      public virtual ProjetosDoProcesso {};

// What a session asks of the program around it.
struct AnfitriaoMemoriaProjeto {
    // The conversation as it is now (none when it is gone).
    std::function<std::optional<Conversation>(const QString& id)> conversa;
    // The signed-in account's id; none when signed out.
    std::function<std::optional<QString>()> contaId;
    // The SFTP client of the conversation's SSH terminal; none without one.
    std::function<QCoro::Task<std::shared_ptr<ClienteSsh>>(QString conversaId, Projeto projeto)> sftpDaConversa;
};

struct PreferenciasDaMemoria {
    bool automatica = false;
    bool checkpoints = true;
};

class CoordenadorMemoriaProjeto;

class SessaoMemoriaProjeto : public std::enable_shared_from_this<SessaoMemoriaProjeto> {
public:
    // `conta` + NUL + the project's catalogue identity.
    QString chave() const;
    static QString chaveDe(const QString& conta, const Projeto& projeto);
    // Whether the session still holds; the first failed test makes it invalid for good.
    bool valida();
    // Throws "project_memory_identity_changed" when not valid.
    void validar();
    // validar, then the check of the zone's authorised write scope.
    void validarIO(const Zona& zona);

    // Runs `acao` as an authorised write of the project root; it gets the zone of that scope.
    template <typename T> QCoro::Task<T> escrever(std::function<QCoro::Task<T>(Zona)> acao) {
        validar();
        auto eu = shared_from_this();
        // Named before they are awaited (see core/base/gcc12.h).
        std::function<void()> revalidar = [eu] { eu->validar(); };
        const QString identidade = projeto.identidadeNoCatalogo();
        co_return co_await _permissoes().rodarComEscritaAutorizada<T>(zona, projeto.caminho, std::move(acao),
                                                                      identidade, std::move(revalidar));
    }

    // Records the turn of the final message `mensagem` (nothing for a turn that did no work).
    QCoro::Task<> concluir(Message mensagem);
    QCoro::Task<> aplicar(PropostaMemoriaProjeto proposta);
    PreferenciasDaMemoria preferencias() const;
    QCoro::Task<> preferencia(QString nome, bool valor);
    // The memory context of the turn, with the short git status after it.
    QCoro::Task<QString> contexto(bool incluirInstrucoes);
    // Keeps a compacted conversation's summary message in the day's journal.
    QCoro::Task<> salvarResumo(Message resumo);
    // The command-checkpoint scope of turn `turno`; the caller sets its capture callback.
    std::shared_ptr<EscopoCheckpointComando> escopoDeComandos(const QString& turno, bool automatico = false);

    // The relative form ("/" between segments) of a path strictly inside the project root;
    // none for the root itself, a path outside it or one with a control character.
    std::optional<QString> arquivoPortavelParaTeste(const QString& caminho) const;
    // The stage entry of a turn (tests reach it).
    static QString entradaDaEtapaParaTeste(const QString& marca, const QString& objetivo,
                                           const QString& estado, const QStringList& verificacoes,
                                           const QStringList& pendencias);
    QCoro::Task<bool> temRepositorioGit(Zona zona);
    // The coordinator that opened the session: its proposals, notices and change signal.
    CoordenadorMemoriaProjeto& coordenador() const { return *_coordenador; }

    AnfitriaoMemoriaProjeto anfitriao;
    Zona zona;
    Conversation conversa;
    Projeto projeto;
    QString conta;
    qint64 geracao = 0;
    std::optional<QString> contaId;
    std::shared_ptr<MemoriaProjeto> memoria;
    // The SSH connection of an SSH project (its files over SFTP, its git on the server); none
    // for a local project.
    std::shared_ptr<ClienteSsh> clienteSsh;
    bool invalidada = false;

private:
    friend class CoordenadorMemoriaProjeto;
    SessaoMemoriaProjeto(CoordenadorMemoriaProjeto& coordenador, AnfitriaoMemoriaProjeto a, Zona z,
                         Conversation c, Projeto p);
    // The coordinator's permission doors.
    Permissoes& _permissoes() const;
    CoordenadorMemoriaProjeto* _coordenador = nullptr;
    QCoro::Task<> _concluirAutorizado(Zona zona, Message mensagem);
    QCoro::Task<> _aplicarAutorizado(Zona zona, PropostaMemoriaProjeto proposta);
};

// The program's one is the root's (`AppState::memoriaDosProjetos`); a test may make its own.
class CoordenadorMemoriaProjeto : public QObject {
    Q_OBJECT
public:
    explicit CoordenadorMemoriaProjeto(AnfitriaoDaMemoriaDosProjetos& objetos) : _objetos(objetos) {}
    // The host it was made on; its sessions reach the store, the permission doors and the
    // project registry through it.
    AnfitriaoDaMemoriaDosProjetos& objetos() const { return _objetos; }

    // A new session for the conversation and its project; "project_executor_unavailable" for
    // a folder of another computer or an SSH project without its SFTP channel.
    QCoro::Task<std::shared_ptr<SessaoMemoriaProjeto>> abrir(AnfitriaoMemoriaProjeto anfitriao, Zona zona,
                                                            Conversation conversa, Projeto projeto);
    void avisar() { Q_EMIT mudou(); }

    // By session key.
    QHash<QString, PropostaMemoriaProjeto> propostas;
    QHash<QString, std::optional<QDateTime>> atualizacoes;
    QHash<QString, QString> avisos;

Q_SIGNALS:
    void mudou();

private:
    AnfitriaoDaMemoriaDosProjetos& _objetos;
};

namespace continuidade_projeto {

// A short fact of a turn: secrets redacted, public text only, code fences omitted, one line,
// cut to `limite` characters.
QString fatoParaTeste(const QString& texto, int limite);
// A guide without the managed memory blocks: from each start marker to the next end marker
// or, when there is none, to the end of that line only, so the person's text after a stray
// marker still reaches the turn.
QString guiaSemMemoriaGerenciada(const QString& guia);

} // namespace continuidade_projeto
