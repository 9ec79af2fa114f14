/*
 * Runs the SSH actions on a connection: the question before removal, forgetting a password, the
 * form, the login test and the two terminal panels. They are free coroutines that keep no state
 * between calls; servidorDe turns a project into the server that most of them work on. Widgets
 * that may vanish during a wait are held through QPointer, while the sessions and stores passed by
 * reference must outlive the call.
 */
#include "ui/conexoes/acoes_ssh.h"

#include "core/texto/idioma.h"
#include "data/store.h"
#include "ui/base/componentes.h"
#include "ui/base/dialogos_da_gaveta.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/terminal_view/formulario_ssh.h"
#include "ui/terminal_view/terminal_nuvem.h"
#include "ui/terminal_view/terminal_view.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace conexoes_ssh {

Servidor servidorDe(const Projeto& p) {
    // Only the key path is trimmed here; the host keeps its spaces, so the comparison in
    // esquecerCredencialSeSozinha trims it itself.
    return Servidor{p.host, p.usuario, p.porta, p.chave.trimmed(), projeto::nomeVisivel(p)};
}

QCoro::Task<bool> confirmarExclusao(QWidget* contexto) {
    auto pergunta = dialogos_da_gaveta::perguntar(
        contexto, idioma::t(u"Excluir conexão?"_s),
        idioma::t(u"As conversas desta conexão NÃO são apagadas: elas continuam na sua conta e voltam para cá se "
                  u"você cadastrar a conexão de novo."_s),
        {{idioma::t(u"Cancelar"_s), std::nullopt, u"cancelar"_s},
         {idioma::t(u"Excluir"_s), QVariant(true), u"excluir"_s, true, true}});
    const std::optional<QVariant> sim = co_await std::move(pergunta);
    // Only the "Excluir" button carries a value, so having one at all means yes.
    co_return sim.has_value();
}

// Hosts are compared trimmed and without regard to case, port and user exactly. " Casa.local" and
// "casa.local" on port 22 with the same user share a password, which is then kept; on port 2222 it
// would be another server.
QCoro::Task<> esquecerCredencialSeSozinha(Projeto p, const Projetos& projetos, Terminais& terminais) {
    const Servidor servidor = servidorDe(p);
    const QString identidade = p.identidadeNoCatalogo();
    for (const Projeto& outro : projetos.todos()) {
        // Skips local projects and the connection itself, which may still be in the list at this
        // point.
        if (!outro.remoto() || outro.identidadeNoCatalogo() == identidade) continue;
        // The stored password belongs to the server (host, port, user), not to one name.
        if (outro.host.trimmed().toLower() == servidor.host.trimmed().toLower() && outro.porta == servidor.porta &&
            outro.usuario == servidor.usuario)
            co_return;
    }
    co_await terminais.esquecerSenha(servidor);
}

QCoro::Task<bool> novaConexao(QWidget* contexto, std::optional<Projeto> pre, SessaoDaConta& sessao,
                              Terminais& terminais) {
    // The question and the form can stay open for long, and the page that asked may be gone by
    // then.
    QPointer<QWidget> alvo = contexto;
    const std::shared_ptr<Terminal> terminal = terminais.de();
    if (terminal->conectado()) {
        auto pergunta = dialogos_da_gaveta::perguntar(
            contexto, idioma::t(u"Substituir a sessão avulsa?"_s),
            idioma::t(u"A sessão avulsa atual será desconectada. As conversas não serão alteradas."_s),
            {{idioma::t(u"Cancelar"_s), std::nullopt, u"cancelar"_s},
             {idioma::t(u"Continuar"_s), QVariant(true), u"continuar"_s, true}});
        const std::optional<QVariant> sim = co_await std::move(pergunta);
        // Leaving the page while the question is open counts as a refusal, so the session is not
        // replaced from a page no longer seen.
        if (!sim || !alvo || !alvo->isVisible()) co_return false;
    }
    if (!alvo) co_return false;
    terminal_view::OpcoesDoFormularioSsh opcoes;
    opcoes.lateral = true;
    opcoes.exigirTeste = true;
    if (pre) opcoes.pre = servidorDe(*pre);
    co_return co_await terminal_view::conectarSsh(alvo, terminal, std::move(opcoes), sessao);
}

QCoro::Task<std::optional<QString>> testar(Projeto p, Store& loja, Terminais& terminais) {
    Servidor s = servidorDe(p);
    std::optional<QString> senha = co_await loja.readSshPassword(s.host, s.porta, s.usuario);
    // The project's own key path wins; the stored one is looked up only when that is empty.
    if (s.chave.isEmpty())
        if (const std::optional<QString> guardada = loja.readSshKeyPath(s.host, s.porta, s.usuario))
            s.chave = *guardada;
    const std::optional<QString> falha =
        co_await terminal::testarConexao(terminais.anfitriao(), s, senha, std::nullopt);
    if (!falha) co_return std::nullopt;
    // The failure arrives as an untranslated text and is translated here, so callers can show it
    // as it is.
    co_return idioma::t(*falha);
}

QCoro::Task<> abrirTerminalEmPainel(QWidget* contexto, std::shared_ptr<Terminal> t, SessaoDaConta& sessao,
                                    const Terminais& terminais) {
    if (!t) co_return;
    const std::optional<QString> id = terminais.idDe(t);
    // The builder captures a pointer so that the view works on the caller's own session object
    // rather than on a copy.
    SessaoDaConta* s = &sessao;
    // Capturing t shares ownership of the terminal, so it lives at least as long as this builder.
    // A terminal without an id gives the view an empty one.
    std::function<QWidget*(largura::Painel&)> construir = [id, s, t](largura::Painel&) -> QWidget* {
        auto* caixa = new QWidget;
        caixa->setObjectName(u"terminal-da-conexao"_s);
        auto* v = new QVBoxLayout(caixa);
        v->addWidget(componentes::textoSimples(t->titulo(), tema::Papel::tituloDeLista,
                                               tema::atual().cores().naSuperficie, true));
        auto* vista = new terminal_view::TerminalView(id.value_or(QString()), *s);
        vista->setMinimumHeight(320);
        v->addWidget(vista, 1);
        return caixa;
    };
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 820;
    auto aberto = largura::abrirPainel(contexto, std::move(construir), std::move(opcoes));
    co_await std::move(aberto);
}

QCoro::Task<> abrirTerminalNaNuvem(QWidget* contexto, SessaoDaConta& notificador,
                                   std::function<terminal_view::ParDaConta()> fonte,
                                   terminal_view::ParDaConta capturado, TerminalNaNuvem destino) {
    QPointer<QWidget> alvo = contexto;
    if (!alvo) co_return;
    SessaoDaConta* sessao = &notificador;
    std::function<QWidget*(largura::Painel&)> construir = [sessao, fonte, capturado,
                                                           destino](largura::Painel& painel) -> QWidget* {
        auto* pagina =
            new terminal_view::NuvemTerminalPage(destino.base, destino.chave, destino.conexaoId, destino.titulo);
        auto* guarda = new terminal_view::SessaoSshDaConta(*sessao, fonte, capturado, pagina);
        // Both signals may fire after the panel has gone, so they reach it through a guarded
        // pointer. The page's close request and the guard's way back end alike, by closing the
        // panel.
        QPointer<largura::Painel> fechar(&painel);
        QObject::connect(pagina, &terminal_view::NuvemTerminalPage::fecharPedido, guarda, [fechar] {
            if (fechar) fechar->fechar(std::nullopt);
        });
        QObject::connect(guarda, &terminal_view::SessaoSshDaConta::voltar, guarda, [fechar] {
            if (fechar) fechar->fechar(std::nullopt);
        });
        return guarda;
    };
    // The panel is fitted to the window: 1280 by 800 gives 900 by 752, while 600 by 260 gives 600
    // by 240, as the height does not go below 240.
    const QSize janela = alvo->window()->size();
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = std::min(900, janela.width());
    opcoes.altura = std::max(240, janela.height() - 48);
    auto aberto = largura::abrirPainel(alvo, std::move(construir), std::move(opcoes));
    co_await std::move(aberto);
}

} // namespace conexoes_ssh
