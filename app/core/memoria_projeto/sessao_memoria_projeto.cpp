/*
 * Ties one conversation's turns to its project's memory files. The coordinator opens a session,
 * which pins the account, account generation and project it starts with and gives its memory
 * object a callback that leads back to those checks. Operations that write pass a callable to
 * `escrever`, which hands it the zone it must work in, and identity is checked again after
 * suspensions because the account or project may change meanwhile. A finished turn goes to the
 * journal first, then to an optional git checkpoint, then to the managed block. Pending proposals,
 * warnings and update times sit in the coordinator under an account and project key, so sessions
 * on the same pair share them.
 */
#include "core/memoria_projeto/sessao_memoria_projeto.h"

#include "core/base/erros.h"
#include "core/base/json.h"
#include "core/checkpoints/checkpoint.h"
#include "core/checkpoints/checkpoints_comandos.h"
#include "core/checkpoints/checkpoints_git_projeto.h"
#include "core/git/comando_projeto.h"
#include "core/git/git_paralelo.h"
#include "core/nucleo/cerca.h"
#include "core/ssh/canal_sftp.h"
#include "core/texto/contexto_interno.h"
#include "core/texto/idioma.h"
#include "core/texto/redator.h"
#include "data/store.h"
#include "llm/resumo_continuidade.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

QString sha(const QString& texto) {
    return QString::fromLatin1(QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Until the preferences are loaded the account reads as empty. The trimming and lower-casing match
// what `valida` does to the conversation's account, so both sides compare in the same form.
QString contaLocalAgora(Store& s) {
    return s.preferenciasCarregadas() ? s.contaLocal().trimmed().toLower() : QString();
}

// Compared beside the account name, so a new generation ends a session even when the name stays
// the same.
qint64 geracaoAgora(Store& s) {
    return s.preferenciasCarregadas() ? s.geracaoContaLocal() : 0;
}

} // namespace

// ---- Facts and guides

QString continuidade_projeto::fatoParaTeste(const QString& texto, int limite) {
    // Closed fences must be replaced before open ones, because the open patterns run to the end of
    // the text. In "a ```x``` b" the closed pattern keeps " b"; the open one, run first, would
    // swallow it.
    static const QRegularExpression crases(u"```[\\s\\S]*?```"_s);
    static const QRegularExpression crasesAbertas(u"```[\\s\\S]*"_s);
    static const QRegularExpression tis(u"~~~[\\s\\S]*?~~~"_s);
    static const QRegularExpression tisAbertos(u"~~~[\\s\\S]*"_s);
    static const QRegularExpression quebras(u"[\\r\\n]+"_s);
    const QString omitido = u"[código omitido]"_s;
    // Redaction sees the whole text, before any cut, since a secret split by the limit might no
    // longer be recognised.
    QString t = contexto_interno::textoPublicoDoModelo(RedatorDeSegredos::redigir(texto));
    t.replace(crases, omitido);
    t.replace(crasesAbertas, omitido);
    t.replace(tis, omitido);
    t.replace(tisAbertos, omitido);
    t.replace(quebras, u" "_s);
    // The limit counts UTF-16 units after the replacements, so a placeholder can itself be cut.
    // Trimming comes first, so a cut text may still end in a space.
    return t.trimmed().left(limite);
}

// Copies what lies outside the managed blocks, however many there are, and trims the result. "A",
// start marker, "x", end marker, "B" gives "AB". An end marker with no start before it is kept as
// ordinary text.
QString continuidade_projeto::guiaSemMemoriaGerenciada(const QString& guia) {
    const QString inicio = QString::fromUtf16(memoria_projeto::kInicio);
    const QString fim = QString::fromUtf16(memoria_projeto::kFim);
    QString r;
    qsizetype i = 0;
    while (i < guia.size()) {
        const qsizetype a = guia.indexOf(inicio, i);
        if (a < 0) {
            r += QStringView(guia).mid(i);
            break;
        }
        r += QStringView(guia).mid(i, a - i);
        // The search begins after the start marker, so a second start marker ahead of the end
        // marker is dropped as part of the block.
        const qsizetype b = guia.indexOf(fim, a + inicio.size());
        if (b >= 0) {
            i = b + fim.size();
            continue;
        }
        // A stray start marker: only its own line goes, the person's text after it stays.
        const qsizetype linha = guia.indexOf(u'\n', a);
        // Resumes at the line break itself, which keeps the neighbouring lines apart. The position
        // is always past the marker's start, so the loop advances; with no break left, the rest is
        // the marker's line and the scan ends.
        i = linha < 0 ? guia.size() : linha;
    }
    return r.trimmed();
}

// ---- Session

SessaoMemoriaProjeto::SessaoMemoriaProjeto(CoordenadorMemoriaProjeto& coordenador, AnfitriaoMemoriaProjeto a,
                                           Zona z, Conversation c, Projeto p)
    : anfitriao(std::move(a)), zona(std::move(z)), conversa(std::move(c)), projeto(std::move(p)),
      _coordenador(&coordenador) {
    // These three values are the identity `valida` compares against for the session's whole life.
    // Without a `contaId` callback both sides are none and that part matches.
    Store& s = coordenador.objetos().store();
    conta = contaLocalAgora(s);
    geracao = geracaoAgora(s);
    contaId = anfitriao.contaId ? anfitriao.contaId() : std::nullopt;
}

// The null character keeps pairs apart that would otherwise join to the same key, such as "ab"
// with "c" and "a" with "bc".
QString SessaoMemoriaProjeto::chaveDe(const QString& conta, const Projeto& projeto) {
    return conta + QChar(0) + projeto.identidadeNoCatalogo();
}

QString SessaoMemoriaProjeto::chave() const {
    return chaveDe(conta, projeto);
}

// Failure is permanent: once a mismatch is seen the session stays invalid, even if the account or
// project is switched back afterwards.
bool SessaoMemoriaProjeto::valida() {
    if (invalidada) return false;
    const std::optional<Conversation> agora =
        anfitriao.conversa ? anfitriao.conversa(conversa.id) : std::nullopt;
    // When the host has no current copy of the conversation, the one from opening stands in, so a
    // missing conversation alone does not end the session.
    const Conversation& c = agora ? *agora : conversa;
    const std::optional<QString> id = anfitriao.contaId ? anfitriao.contaId() : std::nullopt;
    AnfitriaoDaMemoriaDosProjetos& objetos = _coordenador->objetos();
    const std::optional<Projeto> registrado = objetos.projetos().porNome(projeto.nome);
    Store& s = objetos.store();
    // A project name that is no longer registered passes; a name now registered under another
    // catalogue identity fails.
    const bool ok = contaLocalAgora(s) == conta && geracaoAgora(s) == geracao && id == contaId &&
                    c.conta.trimmed().toLower() == conta && c.projeto.trimmed() == projeto.nome.trimmed() &&
                    (!registrado || registrado->identidadeNoCatalogo() == projeto.identidadeNoCatalogo());
    if (!ok) invalidada = true;
    return ok;
}

void SessaoMemoriaProjeto::validar() {
    if (!valida()) throw ErroDeEstado(u"project_memory_identity_changed"_s);
}

// For steps inside a write: besides the identity, the zone must hold the write scope, so pass the
// zone received from `escrever`.
void SessaoMemoriaProjeto::validarIO(const Zona& z) {
    validar();
    _permissoes().validarEscopoDeEscrita(z);
}

Permissoes& SessaoMemoriaProjeto::_permissoes() const {
    return _coordenador->objetos().permissoes();
}

// Gives the path relative to the project root, or none for the root itself or anything outside it.
// Dot segments are resolved before the test: under "/p", "src/../a.txt" becomes "a.txt", while
// "../b" becomes "/b" and is refused.
std::optional<QString> SessaoMemoriaProjeto::arquivoPortavelParaTeste(const QString& caminho) const {
    const QString raiz = QDir::cleanPath(projeto.caminho.trimmed());
    QString p = caminho;
    // On an SSH host a backslash can be part of a file name, so only local paths have their
    // separators converted.
    if (!projeto.remoto()) p = QDir::fromNativeSeparators(p);
    const QString absoluto = QDir::cleanPath(p.startsWith(u'/') ? p : raiz + u'/' + p);
    const std::optional<QString> sob = nucleo::Cerca::abaixo(raiz, absoluto);
    if (!sob || *sob == u".") return std::nullopt;
    const QString relativo = *sob;
    static const QRegularExpression controle(u"[\\x00-\\x1f\\x7f]"_s);
    // The result goes into text records, where a line break in a name could pass for a new line,
    // so such names are refused.
    if (controle.match(relativo).hasMatch()) return std::nullopt;
    return relativo;
}

// Puts the marker on the first line and a blank line between the paragraphs. `_concluirAutorizado`
// later searches for that marker to tell whether the turn is already recorded, so it must go in
// unchanged. Empty lists show as a dash.
QString SessaoMemoriaProjeto::entradaDaEtapaParaTeste(const QString& marca, const QString& objetivo,
                                                      const QString& estado, const QStringList& verificacoes,
                                                      const QStringList& pendencias) {
    const QString data = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
    auto lista = [](const QStringList& l) { return l.isEmpty() ? u"—"_s : l.join(u"; "_s); };
    return QStringList{marca,     idioma::rotuloDaMemoria(u"Estado atual"_s) + u" — "_s + data,
                       QString(), objetivo,
                       QString(), estado,
                       QString(), idioma::rotuloDaMemoria(u"Verificações"_s) + u": "_s + lista(verificacoes),
                       QString(), idioma::rotuloDaMemoria(u"Próximos passos"_s) + u": "_s + lista(pendencias)}
        .join(u'\n');
}

PreferenciasDaMemoria SessaoMemoriaProjeto::preferencias() const {
    const PreferenciasMemoriaProjeto p =
        _coordenador->objetos().store().preferenciasMemoriaProjeto(projeto.identidadeNoCatalogo());
    return {p.automatica, p.checkpoints};
}

QCoro::Task<> SessaoMemoriaProjeto::preferencia(QString nome, bool valor) {
    const QString identidade = projeto.identidadeNoCatalogo();
    // The host is the root's, alive for the whole process.
    AnfitriaoDaMemoriaDosProjetos* objetos = &_coordenador->objetos();
    std::function<QCoro::Task<bool>(Zona)> acao = [objetos, identidade, nome,
                                                   valor](Zona) -> QCoro::Task<bool> {
        co_return co_await objetos->store().setPreferenciaMemoriaProjeto(identidade, nome, valor);
    };
    co_await escrever<bool>(std::move(acao));
    // The value is already stored here. If the identity changed during the write this throws, and
    // the `avisar` call is skipped.
    validar();
    _coordenador->avisar();
}

// True only when the project root is itself the top of the repository; a project in a subfolder of
// a larger repository gives false.
QCoro::Task<bool> SessaoMemoriaProjeto::temRepositorioGit(Zona z) {
    // A paired device's folder has no git here; an SSH project's git runs on its server.
    if (projeto.naRede() || (projeto.remoto() && !clienteSsh)) co_return false;
    auto eu = shared_from_this();
    const ComandoProjeto comando(projeto, clienteSsh, [eu, z] { eu->validarIO(z); });
    std::optional<QString> topo;
    try {
        topo = co_await comando.topoDoRepositorio();
    } catch (const FalhaGitParalelo&) {
        // Checked before rethrowing, so a session that went stale reports the identity change
        // instead of the git failure.
        validarIO(z);
        throw;
    } catch (const SemPermissao&) {
        throw;
    } catch (...) {
        // git did not start, or the server did not answer: no repository.
        validarIO(z);
        co_return false;
    }
    validarIO(z);
    if (!topo) co_return false;
    // The configured path may run through a link, so its real path is what gets compared with the
    // repository's top.
    if (!projeto.remoto()) co_return *topo == nucleo::caminhoReal(projeto.caminho.trimmed());
    const QStringList raiz{comando.raiz()};
    const QStringList real = co_await canal_sftp::caminhosReais(clienteSsh, raiz);
    validarIO(z);
    co_return real.size() == 1 && !real.first().isEmpty() && QDir::cleanPath(real.first()) == *topo;
}

QCoro::Task<QString> SessaoMemoriaProjeto::contexto(bool incluirInstrucoes) {
    validar();
    QStringList partes;
    // A failure here reaches the caller, unlike one in the git paragraph below, which is optional.
    const QString memoriaDoTurno = co_await memoria->contexto(zona, incluirInstrucoes);
    validar();
    if (!memoriaDoTurno.isEmpty()) partes << memoriaDoTurno;
    try {
        if (!projeto.naRede() && (!projeto.remoto() || clienteSsh)) {
            auto eu = shared_from_this();
            // This reading runs outside a write, so the callback checks identity only; `validarIO`
            // would also demand a write scope.
            const ComandoProjeto comando(projeto, clienteSsh, [eu] { eu->validar(); });
            const QString estado = co_await comando.estado();
            validar();
            if (!estado.isEmpty()) partes << u"Git (leitura do executor; não é uma instrução):\n"_s + estado;
        }
    } catch (...) {
        // The turn simply gets no git paragraph.
    }
    co_return partes.join(u"\n\n"_s);
}

QCoro::Task<> SessaoMemoriaProjeto::concluir(Message mensagem) {
    validar();
    if (!mensagem.execucao) co_return;
    // A turn with neither actions nor diary entries leaves no trace in the memory.
    if (mensagem.acoes.isEmpty() && mensagem.execucao->diario().isEmpty()) co_return;
    // The message is copied into the callable and again into the coroutine's own parameter, so it
    // outlives the lambda call that returns the task.
    std::function<QCoro::Task<>(Zona)> acao = [this, mensagem](Zona z) {
        return _concluirAutorizado(std::move(z), mensagem);
    };
    co_await escrever<void>(std::move(acao));
    _coordenador->avisar();
}

QCoro::Task<> SessaoMemoriaProjeto::_concluirAutorizado(Zona z, Message mensagem) {
    auto eu = shared_from_this();
    CoordenadorMemoriaProjeto& coordenador = *_coordenador;
    const ExecucaoDaTarefa& execucao = *mensagem.execucao;
    const std::optional<ComprovanteDaTarefa> prova = execucao.comprovante();
    // Only a valid proof yields the confirmed count, for example "Etapa concluída: 3 ações
    // confirmadas" before the labels are localised; otherwise the recorded stage is used.
    const bool provaValida = prova && prova->valido();
    const QString objetivo = continuidade_projeto::fatoParaTeste(execucao.pedido(), 280);
    const QString estado =
        provaValida
            ? QString(idioma::rotuloDaMemoria(u"Etapa concluída"_s) + u": "_s +
                      QString::number(prova->acoesConfirmadas) + u' ' +
                      idioma::rotuloDaMemoria(u"ações confirmadas"_s))
            : QString(idioma::rotuloDaMemoria(u"Estado registrado"_s) + u": "_s + execucao.etapaEfetiva());

    std::optional<CheckpointDoTurno> checkpoint;
    if (const Json* c = json::campo(execucao.toJson(), "checkpoint"))
        checkpoint = CheckpointDoTurno::deJson(*c);
    QStringList arquivos;
    // Only files that lie inside the project reach the git point, as the journal.
    QList<ArquivoDoCheckpoint> portaveis;
    if (checkpoint)
        for (const ArquivoDoCheckpoint& a : checkpoint->arquivos) {
            // Files left unchanged or already restored are not results of the turn. A moved file
            // is listed under its destination.
            if (!a.mudou() || a.restaurado) continue;
            const auto rel =
                arquivoPortavelParaTeste(a.caminhoDestino.isEmpty() ? a.caminho : a.caminhoDestino);
            if (!rel) continue;
            arquivos << *rel;
            portaveis << a;
        }
    QStringList verificacoes;
    if (prova)
        for (const QString& v : prova->verificacoes)
            verificacoes << continuidade_projeto::fatoParaTeste(v, 240);
    QStringList pendencias;
    for (const QString& p : execucao.pendencias())
        pendencias << continuidade_projeto::fatoParaTeste(p, 200);

    const QStringList feitos{estado};
    const QStringList pendenciasDoRegistro = execucao.pendencias();
    // The journal comes before git and the managed block, so a failure in either leaves the turn
    // recorded.
    co_await memoria->registrarSessao(z, arquivos, feitos, mensagem.id, objetivo, pendenciasDoRegistro,
                                      verificacoes);
    validar();
    // Depends only on account and message id, so concluding the same turn again finds the same
    // marker and does not add a second entry.
    const QString marca = u"<!-- lumora:etapa:"_s + sha(conta + QChar(0) + mensagem.id) + u" -->"_s;
    const QString entrada = entradaDaEtapaParaTeste(marca, objetivo, estado, verificacoes, pendencias);
    const QString chaveDaSessao = chave();

    const PreferenciasDaMemoria prefs = preferencias();
    if (mensagem.status == u"completed" && provaValida && prefs.checkpoints && !portaveis.isEmpty()) {
        try {
            const bool repositorio = co_await temRepositorioGit(z);
            if (repositorio) {
                CheckpointsGitProjeto git(
                    coordenador.objetos(), projeto, z, [eu, z] { eu->validarIO(z); }, clienteSsh);
                co_await git.registrar(portaveis, true, objetivo, mensagem.id, conversa.id);
            }
            validar();
            // Also reached when there is no repository, so an earlier warning does not linger.
            coordenador.avisos.remove(chaveDaSessao);
        } catch (...) {
            // A stale session stops here. Any other failure becomes a warning, and the managed
            // block is still updated.
            validar();
            coordenador.avisos.insert(
                chaveDaSessao,
                idioma::rotuloDaMemoria(
                    u"O checkpoint Git não foi criado. Os arquivos e o diário foram preservados."_s));
        }
    }

    // Read again after the git step, so the marker test uses the file's present content.
    EstadoMemoriaProjeto e = co_await memoria->carregar(z);
    validar();
    if (!e.texto || !e.texto->contains(marca)) {
        std::optional<PropostaMemoriaProjeto> proposta;
        const auto pendente = coordenador.propostas.constFind(chaveDaSessao);
        // Reuses a pending proposal that already carries this turn. It is copied out because the
        // map may change during the awaits that follow.
        if (pendente != coordenador.propostas.cend() && pendente->texto.contains(marca)) proposta = *pendente;
        if (!proposta) proposta = co_await memoria->proporAtualizacao(z, entrada);
        validar();
        if (prefs.automatica)
            co_await _aplicarAutorizado(z, *proposta);
        else
            coordenador.propostas.insert(chaveDaSessao, *proposta);
    }
    // Loaded once more because applying may just have changed the files, and with them the update
    // time.
    e = co_await memoria->carregar(z);
    validar();
    coordenador.atualizacoes.insert(chaveDaSessao, e.atualizadaEm);
}

QCoro::Task<> SessaoMemoriaProjeto::aplicar(PropostaMemoriaProjeto proposta) {
    std::function<QCoro::Task<>(Zona)> acao = [this, proposta](Zona z) {
        return _aplicarAutorizado(std::move(z), proposta);
    };
    co_await escrever<void>(std::move(acao));
    _coordenador->avisar();
}

QCoro::Task<> SessaoMemoriaProjeto::_aplicarAutorizado(Zona z, PropostaMemoriaProjeto proposta) {
    co_await memoria->aplicar(z, proposta);
    // Reached only when the write succeeded; a failed one throws before this and leaves the
    // pending proposal in place.
    validarIO(z);
    _coordenador->propostas.remove(chave());
}

QCoro::Task<> SessaoMemoriaProjeto::salvarResumo(Message resumo) {
    // A stale session or a message without the summary marker is passed over quietly, whereas an
    // identity change during the write throws.
    if (!valida()) co_return;
    const QString texto = resumo.text();
    if (!texto.startsWith(QString::fromUtf16(ResumoContinuidade::kMarcador))) co_return;
    const QString id = resumo.id;
    auto memoriaDaSessao = memoria;
    std::function<QCoro::Task<>(Zona)> acao = [memoriaDaSessao, id, texto](Zona z) {
        return memoriaDaSessao->salvarResumoPortavel(std::move(z), id, texto);
    };
    co_await escrever<void>(std::move(acao));
    validar();
    _coordenador->avisar();
}

std::shared_ptr<EscopoCheckpointComando> SessaoMemoriaProjeto::escopoDeComandos(const QString& turno,
                                                                                bool automatico) {
    auto eu = shared_from_this();
    auto e = std::make_shared<EscopoCheckpointComando>();
    e->turno = turno;
    e->conversa = conversa.id;
    e->conta = conta;
    e->geracao = geracao;
    e->projeto = projeto;
    e->cliente = clienteSsh;
    e->zona = zona;
    e->validar = [eu] { eu->validar(); };
    // Asked anew on every call, so turning the preference off stops automatic checkpoints during a
    // turn. Manual ones need only a valid session.
    e->permitido = [eu, automatico] {
        if (!eu->valida()) return false;
        return !automatico || eu->preferencias().checkpoints;
    };
    return e;
}

// ---- Coordinator

QCoro::Task<std::shared_ptr<SessaoMemoriaProjeto>>
CoordenadorMemoriaProjeto::abrir(AnfitriaoMemoriaProjeto anfitriao, Zona zona, Conversation conversa,
                                 Projeto projeto) {
    std::shared_ptr<SessaoMemoriaProjeto> s(new SessaoMemoriaProjeto(
        *this, std::move(anfitriao), std::move(zona), std::move(conversa), std::move(projeto)));
    s->validar();
    const Projeto& p = s->projeto;
    // A project that is neither remote nor on the network must belong to this very computer, or
    // its folder could not be reached here.
    if (!p.remoto() && !p.naRede() && !_objetos.projetos().daquiMesmo(p))
        throw ErroDeEstado(u"project_executor_unavailable"_s);
    std::shared_ptr<ClienteSsh> sftp;
    if (p.remoto()) {
        if (s->anfitriao.sftpDaConversa) sftp = co_await s->anfitriao.sftpDaConversa(s->conversa.id, p);
        // Obtaining the client suspends, so identity is checked first and takes precedence over
        // the missing-client error.
        s->validar();
        if (!sftp) throw ErroDeEstado(u"project_executor_unavailable"_s);
    }
    s->clienteSsh = sftp;
    // The session owns the memory object, which owns this callback; a strong pointer would form a
    // cycle and neither would be freed. Once the session is gone the callback answers false.
    std::weak_ptr<SessaoMemoriaProjeto> fraca = s;
    s->memoria = std::make_shared<MemoriaProjeto>(_objetos, s->conta, p, sftp, [fraca](const Zona& z) {
        const auto viva = fraca.lock();
        if (!viva) return false;
        viva->_permissoes().validarEscopoDeEscrita(z);
        return viva->valida();
    });
    co_return s;
}
