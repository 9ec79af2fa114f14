// The checks tools call before they act: deciding a request, confirming a sensitive
// action, approving one file change, the folder fence, authorised write scopes and the
// shell command check with its network destinations.

#include "core/permissoes/permissoes.h"

#include "core/base/assincrono.h"
#include "core/base/sinal_de_fim.h"
#include "core/nucleo/cerca.h"
#include "core/permissoes/classificador_de_comando.h"
#include "core/permissoes/contexto_de_edicao.h"
#include "data/store.h"

#include <QDir>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// The decision texts handed to `anotar`. A history record holds its decision as plain text, not as
// a code, so rewording one of these makes new entries differ from entries already noted.
const QString kDecisaoBloqueado = u"bloqueado"_s;
const QString kDecisaoNegado = u"negado"_s;
const QString kDecisaoSemPerguntar = u"liberado sem perguntar"_s;
const QString kDecisaoSensivelAprovada = u"ação sensível aprovada uma vez"_s;
const QString kDecisaoSensivelNegada = u"ação sensível negada"_s;
const QString kDecisaoNestaTarefa = u"liberado nesta tarefa"_s;
const QString kDecisaoEdicaoAprovada = u"edição aprovada uma vez"_s;
const QString kDecisaoEdicaoRecusada = u"edição recusada"_s;

PedidoDeAutorizacao comum(const QString& pedido) {
    return {TipoDePedido::comum, pedido, {}};
}

// Runs the person's answer on its own, so the wait for it can end at a cancellation while
// the dialog closes itself.
QCoro::Task<> responder(std::function<QCoro::Task<bool>()> pergunta,
                        std::shared_ptr<std::optional<bool>> resposta, std::shared_ptr<SinalDeFim> fim) {
    // The answer is stored before `fim` is completed, because the waiter reads it as soon as it
    // wakes. A prompt that throws must complete `fim` too, or the wait would go on with nobody
    // left to end it; the answer then stays empty and reads as no.
    try {
        *resposta = co_await pergunta();
    } catch (...) {
        fim->completar();
        throw;
    }
    fim->completar();
}

// Waits for the person's answer through the zone's edit context; anything but a yes is no.
QCoro::Task<bool> aguardarResposta(Zona zona, std::function<QCoro::Task<bool>()> pergunta) {
    // Shared ownership is needed because the wait can end first: `responder` may still be running
    // after this coroutine and its locals are gone, and it then writes to its own reference.
    auto resposta = std::make_shared<std::optional<bool>>();
    auto fim = std::make_shared<SinalDeFim>();
    assincrono::soltar(responder(std::move(pergunta), resposta, fim),
                       u"[permissoes] a pergunta à pessoa falhou: "_s);
    co_await ContextoDeEdicao::aguardar(zona, fim);
    co_return resposta->value_or(false);
}

// ---- Path styles of write scopes

bool estiloWindows(const QString& raiz) {
    // A separator after the colon is required: "C:\x" and "C:/x" match, while "C:x", which is
    // relative to the drive's current folder, does not. A UNC root is recognised by its two
    // leading backslashes.
    static const QRegularExpression drive(uR"(^[A-Za-z]:[\\/])"_s);
    return drive.match(raiz).hasMatch() || raiz.startsWith(u"\\\\");
}

// The style is that of the scope's root, not of the machine running this, so "/home/a" is not
// absolute under a Windows root and "C:\a" is not under a POSIX one.
bool absolutoNoEstilo(const QString& caminho, bool windows) {
    return windows ? estiloWindows(caminho) : caminho.startsWith(u'/');
}

// Separators unified, "." and ".." resolved, no trailing separator.
QString normalizarNoEstilo(const QString& caminho, bool windows) {
    // Works on the text alone and never touches the disk, so a root of the other platform's style
    // can be handled as well. "C:/proj/./src/.." splits into C:, proj, ., src, .. and comes out as
    // "C:\proj".
    if (!windows) return QDir::cleanPath(caminho);
    QString t = caminho;
    t.replace(u'/', u'\\');
    const bool unc = t.startsWith(u"\\\\");
    QStringList partes;
    for (const QString& p : t.split(u'\\', Qt::SkipEmptyParts)) {
        if (p == u".") continue;
        if (p == u"..") {
            // The first part, a drive or a UNC server, is never removed, so "C:\.." stays at
            // "C:\".
            if (partes.size() > 1) partes.removeLast();
            continue;
        }
        partes << p;
    }
    QString r = partes.join(u'\\');
    if (unc) return u"\\\\"_s + r;
    // A lone drive gets its separator back: "C:" without it would no longer pass `estiloWindows`
    // as an absolute path.
    return partes.size() == 1 ? QString(r + u'\\') : r;
}

} // namespace

// Approvals are looked up by door key and signature together, so one remembered for the local
// terminal does not open the SSH one. Inside the companion fence, and for the network in a
// parallel task, they are ignored and the person is asked again.
bool Permissoes::jaLiberado(const Zona& zona, Capacidade capacidade, const QString& pedido) {
    if (naCercaDaSinapse(zona)) return false;
    if (capacidade == Capacidade::redeExterna && naTarefaParalela(zona)) return false;
    return _estado(zona).sempre.contains(CapacidadeInfo::id(capacidade) + u'|' + assinatura(pedido));
}

QString PedidoDeAutorizacao::descricao() const {
    switch (tipo) {
    case TipoDePedido::comum:
        return pedido;
    case TipoDePedido::confirmacao:
        return u"[CONFIRMAÇÃO OBRIGATÓRIA — "_s + motivo + u"]\n"_s + pedido;
    case TipoDePedido::rede:
        return u"[REDE DESTA TAREFA — "_s + motivo + u"]\n"_s + pedido;
    }
    return pedido;
}

QCoro::Task<bool> Permissoes::_perguntar(Zona zona, Capacidade capacidade, PedidoDeAutorizacao pedido) {
    PedidosDasPermissoes* pedidos = _anfitriao.pedidosDasPermissoes();
    if (!pedidos) co_return false;
    // The lambda holds copies and is not a coroutine itself: it only starts the prompt, whose
    // by-value parameters then carry the data across its suspensions. A prompt that fails counts
    // as no through `aguardarResposta`.
    std::function<QCoro::Task<bool>()> pergunta = [pedidos, zona, capacidade, pedido] {
        return pedidos->pedirAutorizacao(zona, capacidade, pedido);
    };
    co_return co_await aguardarResposta(zona, std::move(pergunta));
}

// Unlike `_perguntar`, this awaits the prompt directly, so an exception thrown by it reaches the
// caller instead of reading as no, and the zone's edit context does not cut the wait short.
QCoro::Task<bool> Permissoes::perguntarAPessoa(Zona zona, Capacidade capacidade,
                                               PedidoDeAutorizacao pedido) const {
    PedidosDasPermissoes* pedidos = _anfitriao.pedidosDasPermissoes();
    if (!pedidos) co_return false;
    co_return co_await pedidos->pedirAutorizacao(std::move(zona), capacidade, std::move(pedido));
}

QCoro::Task<bool> Permissoes::autorizar(Zona zona, Capacidade capacidade, QString pedido) {
    const PedidoDeAutorizacao comoPedido = comum(pedido);
    co_return co_await _autorizar(std::move(zona), capacidade, comoPedido);
}

QCoro::Task<bool> Permissoes::_autorizar(Zona zona, Capacidade capacidade, PedidoDeAutorizacao pedido) {
    ContextoDeEdicao::conferir(zona);
    const QString texto = pedido.descricao();
    // Here an allowed door still asks, since a level set for ordinary work does not carry over to
    // a companion or a parallel task. A denied door refuses without a question, and this branch
    // writes no history. The files door in the companion fence goes on to the usual levels below.
    if ((naCercaDaSinapse(zona) && capacidade != Capacidade::arquivos) ||
        (naTarefaParalela(zona) && capacidade == Capacidade::redeExterna)) {
        if (de(zona, capacidade) == Permissao::negar) co_return false;
        co_return co_await _perguntar(zona, capacidade, pedido);
    }
    switch (de(zona, capacidade)) {
    case Permissao::negar:
        co_await anotar(zona, capacidade, texto, kDecisaoBloqueado);
        co_return false;
    case Permissao::perguntar: {
        // Only a common request can be answered by a remembered approval; a confirmation or a
        // network request goes on to the person. Neither this shortcut nor a yes below adds a
        // history entry here, only a no does.
        if (pedido.tipo == TipoDePedido::comum && jaLiberado(zona, capacidade, pedido.pedido)) co_return true;
        const bool sim = co_await _perguntar(zona, capacidade, pedido);
        if (!sim) co_await anotar(zona, capacidade, texto, kDecisaoNegado);
        co_return sim;
    }
    case Permissao::permitir:
        co_return true;
    }
    co_return false;
}

QCoro::Task<> Permissoes::exigir(Zona zona, Capacidade capacidade, QString pedido) {
    ContextoDeEdicao::conferir(zona);
    const bool sim = co_await autorizar(zona, capacidade, pedido);
    if (!sim) throw SemPermissao(capacidade, pedido);
    // Checked again after the wait: the question may have stayed open for long, and the caller
    // acts as soon as this returns.
    ContextoDeEdicao::conferir(zona);
}

QCoro::Task<> Permissoes::exigirConfirmacao(Zona zona, Capacidade capacidade, QString pedido,
                                            QString motivo) {
    return exigirConfirmacao(std::move(zona), capacidade, std::move(pedido), std::move(motivo), false);
}

QCoro::Task<> Permissoes::exigirConfirmacao(Zona zona, Capacidade capacidade, QString pedido, QString motivo,
                                            bool mesmoLiberado) {
    ContextoDeEdicao::conferir(zona);
    Permissao nivel = de(zona, capacidade);
    // Raises allow to ask, but never softens a denial: with `mesmoLiberado`, permitir becomes
    // perguntar while negar stays negar and throws below without a question.
    if ((naCercaDaSinapse(zona) || mesmoLiberado) && nivel != Permissao::negar) nivel = Permissao::perguntar;
    if (nivel == Permissao::permitir) {
        co_await anotar(zona, capacidade, pedido, kDecisaoSemPerguntar);
        ContextoDeEdicao::conferir(zona);
        co_return;
    }
    if (nivel == Permissao::negar) {
        co_await anotar(zona, capacidade, pedido, kDecisaoBloqueado);
        throw SemPermissao(capacidade, pedido);
    }
    const PedidoDeAutorizacao confirmacao{TipoDePedido::confirmacao, pedido, motivo};
    const bool sim = co_await _perguntar(zona, capacidade, confirmacao);
    const QString decisao = sim ? kDecisaoSensivelAprovada : kDecisaoSensivelNegada;
    // Noted before the check and the throw below, so that a refusal leaves its history entry too.
    co_await anotar(zona, capacidade, pedido, decisao);
    ContextoDeEdicao::conferir(zona);
    if (!sim) throw SemPermissao(capacidade, pedido);
}

QCoro::Task<> Permissoes::aprovarEdicao(Zona zona, QString caminho, QString previa) {
    // Only the deny level is tested: a files door set to allow still shows this prompt, so
    // skipping it is up to the caller.
    if (de(zona, Capacidade::arquivos) == Permissao::negar) throw SemPermissao(Capacidade::arquivos, caminho);
    // The owner is remembered before the question because the account may change while the dialog
    // is open. An answer given under another owner is neither noted in that owner's history nor
    // accepted.
    const QString donoDasTarefas = _anfitriao.store().chaveDoDonoDasTarefas();
    ContextoDeEdicao::conferir(zona);
    bool sim = false;
    if (PedidosDasPermissoes* pedidos = _anfitriao.pedidosDasPermissoes()) {
        std::function<QCoro::Task<bool>()> pergunta = [pedidos, zona, caminho, previa] {
            return pedidos->aprovarEdicao(zona, caminho, previa);
        };
        sim = co_await aguardarResposta(zona, std::move(pergunta));
    }
    ContextoDeEdicao::conferir(zona);
    const bool mesmoDono = _anfitriao.store().chaveDoDonoDasTarefas() == donoDasTarefas;
    if (mesmoDono) {
        const QString decisao = sim ? kDecisaoEdicaoAprovada : kDecisaoEdicaoRecusada;
        co_await anotar(zona, Capacidade::arquivos, caminho, decisao);
        ContextoDeEdicao::conferir(zona);
    }
    // The level is read afresh, so a files door denied while the dialog was open overrides a yes.
    if (!sim || !mesmoDono || de(zona, Capacidade::arquivos) == Permissao::negar)
        throw SemPermissao(Capacidade::arquivos, caminho);
}

bool Permissoes::dentroDaCerca(const Zona& zona, const QString& caminho) {
    // The companion's folders replace the scope's fence rather than adding to it: a path in the
    // scope's `pastas` but outside the companion's list is refused, and an empty list refuses
    // every path.
    if (naCercaDaSinapse(zona)) {
        const QString alvo = canonico(caminho);
        if (alvo.isEmpty()) return false;
        for (const QString& pasta : *zona.cercaDaSinapse)
            if (!pasta.isEmpty() && nucleo::Cerca::sob(pasta, alvo)) return true;
        return false;
    }
    const EstadoPermissoes& e = _estado(zona);
    if (!e.cerca) return true;
    // A fence switched on with no folders refuses everything; one switched off lets every path
    // through, even one `canonico` cannot resolve.
    if (e.pastas.isEmpty()) return false;
    const QString alvo = canonico(caminho);
    if (alvo.isEmpty()) return false;
    for (const QString& pasta : e.pastas)
        if (nucleo::Cerca::sob(pasta, alvo)) return true;
    return false;
}

// ---- Commands

QCoro::Task<> Permissoes::exigirComando(Zona zona, Capacidade capacidade, QString comando, QString escopo) {
    const AnaliseDeComando analise = ClassificadorDeComando::analisar(comando);
    co_await _exigirAnalisado(std::move(zona), capacidade, std::move(comando), analise, std::move(escopo));
}

QCoro::Task<> Permissoes::exigirResposta(Zona zona, Capacidade capacidade, QString pedido, QString resposta,
                                         QString escopo) {
    const AnaliseDeComando analise = ClassificadorDeComando::analisarResposta(resposta);
    // The risk comes from the typed answer, while the prompt, the history and a refusal carry
    // `pedido`.
    co_await _exigirAnalisado(std::move(zona), capacidade, std::move(pedido), analise, std::move(escopo));
}

QCoro::Task<> Permissoes::_exigirAnalisado(Zona zona, Capacidade capacidade, QString comando,
                                           AnaliseDeComando analise, QString escopo) {
    // A destructive command takes the confirmation in place of `exigir`, whose remembered
    // approvals could let it pass unseen. The network is consulted only after this first check has
    // passed, so a command that uses it needs both.
    if (analise.risco == RiscoDeComando::destrutivo)
        co_await exigirConfirmacao(zona, capacidade, comando, analise.motivo);
    else
        co_await exigir(zona, capacidade, comando);
    if (analise.usaRede) co_await _exigirRede(zona, comando, analise.destinos, escopo);
    ContextoDeEdicao::conferir(zona);
}

QCoro::Task<> Permissoes::_exigirRede(Zona zona, QString comando, QStringList destinos, QString escopo) {
    const QString alvo = destinos.isEmpty() ? u"rede externa"_s : destinos.join(u", "_s);
    const PedidoDeAutorizacao pedido{TipoDePedido::rede, comando, alvo};
    // These zones neither use nor leave an approval for the whole task: each command goes to
    // `_autorizar`, which asks again unless the door is denied.
    if (naCercaDaSinapse(zona) || naTarefaParalela(zona)) {
        ContextoDeEdicao::conferir(zona);
        const bool sim = co_await _autorizar(zona, Capacidade::redeExterna, pedido);
        if (!sim) throw SemPermissao(Capacidade::redeExterna, pedido.descricao());
        ContextoDeEdicao::conferir(zona);
        co_return;
    }
    // The level is read before the task's approvals, so denying the network also stops a task that
    // was approved earlier.
    switch (de(zona, Capacidade::redeExterna)) {
    case Permissao::permitir:
        co_return;
    case Permissao::negar:
        co_await anotar(zona, Capacidade::redeExterna, alvo, kDecisaoBloqueado);
        throw SemPermissao(Capacidade::redeExterna, comando);
    case Permissao::perguntar:
        break;
    }
    // Scope "t1" with destinations a.com and b.com gives "t1|a.com, b.com"; a command that adds
    // c.com has another key and asks again. With no scope there is no key, so the approval covers
    // this one command.
    const std::optional<QString> chaveDaTarefa =
        escopo.isEmpty() ? std::nullopt : std::optional<QString>(escopo + u'|' + alvo);
    if (chaveDaTarefa && _estado(zona).redeLiberadaPorTarefa.contains(*chaveDaTarefa)) co_return;
    const bool sim = co_await _perguntar(zona, Capacidade::redeExterna, pedido);
    const QString decisao = sim ? kDecisaoNestaTarefa : kDecisaoNegado;
    co_await anotar(zona, Capacidade::redeExterna, alvo, decisao);
    ContextoDeEdicao::conferir(zona);
    if (!sim) throw SemPermissao(Capacidade::redeExterna, comando);
    // The state is looked up again instead of keeping a reference across the waits: `_estados` is
    // a QHash, and an insertion made meanwhile can move its entries.
    if (chaveDaTarefa) _estado(zona).redeLiberadaPorTarefa.insert(*chaveDaTarefa);
}

// ---- Write scopes

QCoro::Task<std::shared_ptr<EscritaAutorizada>>
Permissoes::_concederEscrita(Zona zona, QString raiz, QString identidade, std::function<void()> validador) {
    const bool windows = estiloWindows(raiz);
    if (!absolutoNoEstilo(raiz, windows) || identidade.isEmpty() || raiz.contains(QChar(0)))
        throw std::invalid_argument("Escopo de escrita inválido.");
    const QString normal = normalizarNoEstilo(raiz, windows);
    // The validator runs before the person is bothered and again after the answer, since what it
    // checks may have changed while the question was open.
    if (validador) validador();
    bool coberto = false;
    if (zona.escrita) {
        validarEscopoDeEscrita(zona);
        const Qt::CaseSensitivity cs = windows ? Qt::CaseInsensitive : Qt::CaseSensitive;
        // Only the same root for the same project counts as covered, so "/p/src" inside a scope
        // for "/p" asks again. Windows roots compare without case: "C:\Proj" equals "c:\proj".
        coberto = zona.escrita->identidade == identidade && zona.escrita->raiz.compare(normal, cs) == 0;
    }
    // Taken before the question and compared after it: any change of generation in between voids
    // the yes. The same value is kept in the scope, so later validations measure against the
    // moment of asking.
    const GeracaoDaEscrita geracao = geracaoDaEscritaParaTeste(zona);
    if (!coberto) co_await exigir(zona, Capacidade::arquivos, normal);
    if (validador) validador();
    if (geracaoDaEscritaParaTeste(zona) != geracao || de(zona, Capacidade::arquivos) == Permissao::negar ||
        !dentroDaCerca(zona, normal))
        throw SemPermissao(Capacidade::arquivos, normal);
    auto escopo = std::make_shared<EscritaAutorizada>();
    escopo->raiz = normal;
    escopo->identidade = identidade;
    escopo->windows = windows;
    escopo->conferir = std::move(validador);
    escopo->geracaoConcedida = geracao;
    // Links to the enclosing scope, so that this one stops holding as soon as the outer one does.
    escopo->anterior = zona.escrita;
    co_return escopo;
}

// Checks a scope, then its enclosing ones, then its validator. A failure clears `valida` for good,
// so restoring the old conditions does not revive the scope and a new grant is needed.
// `rodarComEscritaAutorizada` clears the flag as well when its body ends, which stops a copied
// zone that outlives it.
void Permissoes::_validarEscopo(const Zona& zona, const std::shared_ptr<EscritaAutorizada>& s) {
    auto usavel = [&] {
        return s->valida && s->geracaoConcedida == geracaoDaEscritaParaTeste(zona) &&
               de(zona, Capacidade::arquivos) != Permissao::negar && dentroDaCerca(zona, s->raiz);
    };
    // `conferindo` catches a validator that itself asks for validation: the nested call refuses
    // instead of recursing without end.
    if (s->conferindo || !usavel()) {
        s->valida = false;
        throw SemPermissao(Capacidade::arquivos, s->raiz);
    }
    s->conferindo = true;
    try {
        if (s->anterior) _validarEscopo(zona, s->anterior);
        if (s->conferir) s->conferir();
    } catch (...) {
        s->valida = false;
        s->conferindo = false;
        throw;
    }
    s->conferindo = false;
    // Tested a second time because the validators above run outside code, which may have changed
    // levels, folders or the generation.
    if (!usavel()) {
        s->valida = false;
        throw SemPermissao(Capacidade::arquivos, s->raiz);
    }
}

void Permissoes::validarEscopoDeEscrita(const Zona& zona) {
    if (zona.escrita) _validarEscopo(zona, zona.escrita);
}

bool Permissoes::escritaDeArquivosAutorizada(const Zona& zona, const QString& caminho,
                                             const QString& identidade) {
    // Outside a write scope only the allow level counts; at the ask level the answer is false and
    // the caller has to obtain approval for the file.
    if (!zona.escrita) return de(zona, Capacidade::arquivos) == Permissao::permitir;
    const EscritaAutorizada& s = *zona.escrita;
    // Any failure becomes a plain false here, but the scope it invalidated stays invalid.
    try {
        validarEscopoDeEscrita(zona);
    } catch (...) {
        return false;
    }
    if (identidade != s.identidade || !absolutoNoEstilo(caminho, s.windows) || caminho.contains(QChar(0)))
        return false;
    // Both must hold: for root "/p", "/p/a.txt" passes the first test and "/q/a.txt" does not, and
    // a path under the root is still refused when the folder fence excludes it.
    return nucleo::Cerca::sob(s.raiz, caminho, s.windows ? nucleo::Grafia::windows : nucleo::Grafia::posix) &&
           dentroDaCerca(zona, caminho);
}

void Permissoes::validarAlvoNoEscopoDeEscrita(const Zona& zona, const QString& caminho,
                                              const QString& identidade) {
    // With no scope there is nothing to enforce, so returning here does not mean the write is
    // permitted.
    if (!zona.escrita) return;
    if (!escritaDeArquivosAutorizada(zona, caminho, identidade))
        throw SemPermissao(Capacidade::arquivos, caminho);
}
