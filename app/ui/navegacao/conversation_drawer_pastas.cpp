// The drawer's folder flows: the folder menu (at the pointer or as a dropdown under the
// header), its actions, deleting, renaming, reconnecting a remote folder, managing its
// files, opening it in the system, and reordering folders by dragging their headers.

#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/lista/organizacao_da_lista.h"
#include "core/app_state/religador/religador.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/base/assincrono.h"
#include "core/terminal/conexao_automatica.h"
#include "core/terminal/terminal.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "plataforma/abrir_externo.h"
#include "plataforma/recursos.h"
#include "ui/base/aviso_flutuante.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/conexao_automatica_ui.h"
#include "ui/base/dialogos_da_gaveta.h"
#include "ui/base/largura.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/tema.h"
#include "ui/navegacao/conversation_drawer.h"
#include "ui/navegacao/ficha_da_pasta.h"
#include "ui/pasta_rede/pasta_rede_page.h"
#include "ui/projeto/projeto_painel.h"
#include "ui/terminal_view/formulario_ssh.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace conversation_drawer {

QList<EntradaDaPasta> entradasDaPasta(const SituacaoDaPasta& s, bool noPonteiro) {
    const auto t = [](const char* texto) { return idioma::t(QString::fromUtf8(texto)); };
    const auto entrada = [&](const char* icone, const char* rotulo, const char* valor, bool perigo = false) {
        EntradaDaPasta e;
        e.icone = QString::fromLatin1(icone);
        e.rotulo = t(rotulo);
        e.valor = QString::fromLatin1(valor);
        e.perigo = perigo;
        e.chave = QStringLiteral("menu-pasta-") + e.valor;
        return e;
    };
    QList<EntradaDaPasta> ausente;
    if (s.ausente) {
        ausente << entrada("cancelar", "Remover da lista", "remover-lista");
        if (s.daquiMesmo) ausente << entrada("buscar", "Localizar…", "localizar");
    }
    QList<EntradaDaPasta> r;
    if (noPonteiro) r << ausente;
    r << entrada("info", "Detalhes", "detalhes");
    if (s.podeAbrir) {
        r << entrada("abrirFora", "Abrir pasta", "abrir-pasta");
        // Shares this computer's folder with the person's other devices on the same wi-fi.
        r << entrada("computador", "Abrir nos meus aparelhos", "compartilhar");
    } else if (s.temProjeto)
        r << entrada("arquivo", "Gerenciar arquivos", "arquivos");
    const bool renomeavel = !s.temProjeto || !s.ssh;
    if (renomeavel) r << entrada("editar", "Renomear pasta", "renomear");
    if (s.podeReconectar) r << entrada("atualizar", "Reconectar", "reconectar");
    if (s.autoLigada) {
        EntradaDaPasta e = entrada("raio",
                                   *s.autoLigada ? "Não conectar ao abrir o Lumora"
                                                 : "Conectar automaticamente ao abrir o Lumora",
                                   "auto-conexao");
        if (!noPonteiro) e.detalhe = t("Usa só a chave ou senha já guardada neste aparelho");
        r << e;
    }
    EntradaDaPasta sincronizar = entrada("nuvemSync", "Ressincronizar", "sincronizar");
    if (!noPonteiro) sincronizar.detalhe = t("Puxa pastas e projetos da sua conta de novo");
    r << sincronizar;
    if (!noPonteiro) r << ausente;
    if (renomeavel) {
        EntradaDaPasta excluir = entrada("lixeira", "Excluir pasta", "excluir", true);
        if (!noPonteiro) excluir.detalhe = t("Só quando estiver vazia");
        r << excluir;
    }
    return r;
}

QSize tamanhoDoGerenciador(QSize janela) {
    return {std::clamp(janela.width() - 48, 420, 980), std::clamp(janela.height() - 48, 480, 760)};
}

QString perguntaDaPastaComConversas(const QString& nome, int quantidade) {
    return u'"' + nome + u'"' + u' ' + idioma::t(QStringLiteral("guarda")) + u' ' +
           QString::number(quantidade) + u' ' +
           idioma::t(quantidade == 1 ? QStringLiteral("conversa") : QStringLiteral("conversas")) +
           QStringLiteral(". ") + idioma::t(QStringLiteral("O que faço com elas?"));
}

} // namespace conversation_drawer

using namespace conversation_drawer;

namespace {

// The dropdown form of the folder menu: the folder's line, then one row per entry.
QWidget* conteudoDoDropdown(largura::Dropdown& painel, const QString& nome, bool ssh,
                            const QList<EntradaDaPasta>& entradas) {
    const tema::Cores& c = tema::atual().cores();
    auto* rolagem = new QScrollArea;
    rolagem->setObjectName(QStringLiteral("menu-da-pasta"));
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // As tall as its rows (the dropdown caps it), on the surface colour.
    rolagem->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    auto* caixa = new QWidget;
    caixa->setObjectName(QStringLiteral("caixa-do-menu-da-pasta"));
    caixa->setStyleSheet(
        QStringLiteral("#caixa-do-menu-da-pasta { background: %1; }").arg(tema::css(c.superficie)));
    auto* coluna = new QVBoxLayout(caixa);
    coluna->setContentsMargins(6, 8, 6, 8);
    coluna->setSpacing(0);

    auto* topo = new QHBoxLayout;
    topo->setContentsMargins(10, 2, 10, 8);
    topo->setSpacing(8);
    auto* icone = new QLabel;
    icone->setPixmap(
        recursos::iconeDaInterface(ssh ? QStringLiteral("servidor") : QStringLiteral("pasta"), c.primaria)
            .pixmap(18, 18));
    topo->addWidget(icone);
    QLabel* titulo = componentes::rotuloDeTexto();
    titulo->setObjectName(QStringLiteral("nome-da-pasta"));
    QFont f = titulo->font();
    f.setBold(true);
    titulo->setFont(f);
    titulo->setText(QFontMetrics(f).elidedText(nome, Qt::ElideRight, 270));
    topo->addWidget(titulo, 1);
    coluna->addLayout(topo);
    coluna->addWidget(componentes::divisor());
    coluna->addSpacing(4);

    QPointer<largura::Dropdown> p(&painel);
    for (const EntradaDaPasta& e : entradas) {
        const QColor cor = e.perigo ? c.erro : c.naSuperficie;
        auto* b = new QPushButton;
        b->setObjectName(e.chave);
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 8px; text-align: left; }"
                                        "QPushButton:hover { background: %1; }")
                             .arg(tema::css(c.hover)));
        auto* linha = new QHBoxLayout(b);
        linha->setContentsMargins(10, 7, 10, 7);
        linha->setSpacing(12);
        auto* i = new QLabel;
        i->setPixmap(
            recursos::iconeDaInterface(e.icone, e.perigo ? c.erro : c.naSuperficieVariante).pixmap(18, 18));
        linha->addWidget(i, 0, Qt::AlignTop);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(1);
        QLabel* rotulo = componentes::rotuloDeTexto(e.rotulo);
        rotulo->setObjectName(QStringLiteral("rotulo"));
        rotulo->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(tema::css(cor)));
        textos->addWidget(rotulo);
        if (!e.detalhe.isEmpty()) {
            // Paths and server names come from outside: plain text.
            QLabel* detalhe = componentes::rotuloDeTexto(e.detalhe);
            detalhe->setObjectName(QStringLiteral("detalhe"));
            QFont fd = detalhe->font();
            fd.setPixelSize(11);
            detalhe->setFont(fd);
            detalhe->setText(QFontMetrics(fd).elidedText(e.detalhe, Qt::ElideRight, 270));
            detalhe->setToolTip(componentes::dicaLiteral(e.detalhe));
            detalhe->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                       .arg(tema::css(e.perigo ? c.erro : c.naSuperficieVariante)));
            textos->addWidget(detalhe);
        }
        linha->addLayout(textos, 1);
        b->setMinimumHeight(e.detalhe.isEmpty() ? 36 : 52);
        const QString valor = e.valor;
        QObject::connect(b, &QPushButton::clicked, b, [p, valor] {
            if (p) p->fechar(QVariant(valor));
        });
        coluna->addWidget(b);
    }
    coluna->addStretch();
    rolagem->setWidget(caixa);
    return rolagem;
}

// The chat folders of the grouped rows, in order (collapsed ones included).
QStringList pastasDasLinhas(const ListaDeConversas& lista) {
    QStringList r;
    for (const models::LinhaDaLista& l : lista.linhas())
        if (const auto* c = std::get_if<models::CabecalhoDeGrupo>(&l); c && grupoEhPasta(c->chave))
            r << c->chave.mid(2);
    return r;
}

} // namespace

bool ConversationDrawer::_mostrada() const {
    return isVisible();
}

void ConversationDrawer::_avisar(const QString& texto) {
    AvisoNoTopo::esconderAvisos();
    AvisoNoTopo::avisarNoTopo(this, texto);
}

SituacaoDaPasta ConversationDrawer::situacaoDaPasta(const std::optional<Projeto>& projeto) const {
    SituacaoDaPasta s;
    if (!projeto) return s;
    s.temProjeto = true;
    s.ssh = projeto->remoto();
    s.local = projeto->onde == u"local";
    s.ausente = projeto->pastaEstado && projeto->pastaEstado->ausenteDesde.has_value();
    s.daquiMesmo = _servicos.projetos.daquiMesmo(*projeto);
    const bool desteAparelho = _desteAparelho(*projeto);
    s.podeAbrir = s.local && s.daquiMesmo;
    s.podeReconectar = s.ssh && desteAparelho &&
                       !_servicos.terminais.conectadoEm(projeto->host, projeto->usuario, projeto->porta);
    if (const auto destino = conexao_automatica_ui::destinoAutomaticoDe(projeto))
        s.autoLigada = _servicos.conexoes.ligadaPara(ConexaoAutomatica::chaveDe(*destino));
    return s;
}

void ConversationDrawer::_menuDaPasta(QWidget* cabecalho, const QString& nome, int quantidade,
                                      QPoint global) {
    QPointer<ConversationDrawer> self(this);
    QPointer<QWidget> ancora(cabecalho);
    const std::optional<Projeto> projeto = _servicos.projetos.porNome(nome);
    const SituacaoDaPasta situacao = situacaoDaPasta(projeto);
    auto abrindo = [](QPointer<ConversationDrawer> gaveta, QPointer<QWidget> ancora, QString nome,
                      std::optional<Projeto> projeto, int quantidade, QPoint global,
                      SituacaoDaPasta situacao) -> QCoro::Task<> {
        std::optional<QVariant> escolha;
        if (global != QPoint()) {
            QList<largura::ItemDoPonteiro> itens;
            for (const EntradaDaPasta& e : entradasDaPasta(situacao, true))
                itens << largura::ItemDoPonteiro{e.icone, e.perigo, e.rotulo, e.valor};
            auto menu = largura::menuNoPonteiro(gaveta, global, std::move(itens));
            escolha = co_await std::move(menu);
        } else {
            const QList<EntradaDaPasta> entradas = entradasDaPasta(situacao, false);
            const bool ssh = situacao.ssh;
            std::function<QWidget*(largura::Dropdown&)> construir = [nome, ssh,
                                                                     entradas](largura::Dropdown& d) {
                return conteudoDoDropdown(d, nome, ssh, entradas);
            };
            auto menu = largura::abrirDropdown(ancora, std::move(construir), 340, 430);
            escolha = co_await std::move(menu);
        }
        if (!escolha || !gaveta || !ancora || !gaveta->_mostrada()) co_return;
        co_await gaveta->_acaoDaPasta(ancora, escolha->toString(), nome, projeto, quantidade);
    };
    assincrono::soltar(abrindo(self, ancora, nome, projeto, quantidade, global, situacao),
                       QStringLiteral("[gaveta] pasta: "));
}

QCoro::Task<> ConversationDrawer::_acaoDaPasta(QWidget* cabecalho, QString valor, QString nome,
                                               std::optional<Projeto> projeto, int quantidade) {
    QPointer<ConversationDrawer> self(this);
    // The services outlive the drawer, which may close during a wait.
    ListaDeConversas& lista = _servicos.lista;
    if (valor == u"detalhes") {
        const RegistrosDaFicha registros{.lista = _servicos.lista,
                                         .aberta = _servicos.conversaAberta,
                                         .provedores = _servicos.provedores,
                                         .missoes = _servicos.missoes,
                                         .tarefas = _servicos.tarefas,
                                         .projetos = _servicos.projetos,
                                         .store = _servicos.loja(),
                                         .terminais = _servicos.terminais,
                                         .pastasEmRede = _servicos.pastasEmRede};
        ServicosDaFicha ficha = ServicosDaFicha::doSistema(registros);
        co_await ficha_da_pasta::fichaDaPasta(this, cabecalho, nome, projeto, quantidade, std::move(ficha));
    } else if (valor == u"renomear") {
        co_await renomearPastaParaTeste(nome);
    } else if (valor == u"excluir") {
        co_await excluirPastaParaTeste(nome);
    } else if (valor == u"sincronizar") {
        co_await _servicos.sincronia.sincronizarEspaco();
        if (self && self->_mostrada()) self->_avisar(idioma::t(QStringLiteral("Sincronizado.")));
    } else if (!projeto) {
        // The remaining actions need a project.
    } else if (valor == u"abrir-pasta") {
        abrirPastaNoSistemaParaTeste(*projeto);
    } else if (valor == u"compartilhar") {
        co_await pasta_rede_page::compartilharPasta(this, projeto->caminho);
    } else if (valor == u"arquivos") {
        co_await gerenciarArquivosParaTeste(*projeto);
    } else if (valor == u"reconectar") {
        co_await reconectarPastaParaTeste(*projeto);
    } else if (valor == u"auto-conexao") {
        if (const auto destino = conexao_automatica_ui::destinoAutomaticoDe(projeto))
            co_await conexao_automatica_ui::alternarConexaoAutomatica(*destino, _servicos.conexoes);
    } else if (valor == u"remover-lista") {
        co_await lista.esquecerConexao(*projeto);
    } else if (valor == u"localizar") {
        // Points the project at the folder it moved to, through the one routine the project
        // chooser uses (never while work of the project runs in it).
        co_await projeto_painel::localizarPastaDoProjeto(this, *projeto, {.lista = lista});
        co_await lista.recarregarConversas();
    }
}

QCoro::Task<> ConversationDrawer::excluirPastaParaTeste(QString nome) {
    QPointer<ConversationDrawer> self(this);
    // The services outlive the drawer, which may close during a wait.
    ListaDeConversas& lista = _servicos.lista;
    // Counted from the database: archived and unloaded conversations keep the folder too.
    auto conferindo = lista.porQueNaoExcluir(nome);
    const std::optional<QString> motivo = co_await std::move(conferindo);
    if (!self) co_return;
    if (!motivo) {
        const QString corpo = idioma::t(QStringLiteral("A pasta")) + u' ' + u'"' + nome + u'"' + u' ' +
                              idioma::t(QStringLiteral("está vazia e será removida."));
        QList<dialogos_da_gaveta::BotaoDoDialogo> botoes{
            {idioma::t(QStringLiteral("Cancelar")), std::nullopt, QStringLiteral("cancelar")},
            {idioma::t(QStringLiteral("Excluir")), QVariant(QStringLiteral("excluir")),
             QStringLiteral("excluir"), true, true},
        };
        auto perguntando = dialogos_da_gaveta::perguntar(this, idioma::t(QStringLiteral("Excluir pasta?")),
                                                         corpo, std::move(botoes));
        const std::optional<QVariant> resposta = co_await std::move(perguntando);
        // The confirmation is acted on even when the drawer closed meanwhile.
        if (!resposta || resposta->toString() != u"excluir") co_return;
        auto excluindo = lista.excluirPasta(nome);
        const std::optional<QString> recusa = co_await std::move(excluindo);
        if (recusa && self && self->_mostrada()) self->_avisar(idioma::t(*recusa));
        co_return;
    }
    if (!_mostrada()) co_return;
    auto contando = lista.conversasNaPasta(nome);
    const int quantidade = co_await std::move(contando);
    if (!self || !_mostrada()) co_return;
    if (quantidade < 1) {
        QList<dialogos_da_gaveta::BotaoDoDialogo> botoes{
            {idioma::t(QStringLiteral("Entendi")), std::nullopt, QStringLiteral("entendi"), true}};
        auto avisando = dialogos_da_gaveta::perguntar(this, idioma::t(QStringLiteral("Não dá para excluir")),
                                                      idioma::t(*motivo), std::move(botoes));
        co_await std::move(avisando);
        co_return;
    }
    QList<dialogos_da_gaveta::BotaoDoDialogo> botoes{
        {idioma::t(QStringLiteral("Cancelar")), std::nullopt, QStringLiteral("cancelar")},
        {idioma::t(QStringLiteral("Tirar da pasta e excluir")), QVariant(QStringLiteral("tirar")),
         QStringLiteral("tirar")},
        {idioma::t(QStringLiteral("Excluir tudo")), QVariant(QStringLiteral("levar")),
         QStringLiteral("levar"), false, true},
    };
    auto perguntando =
        dialogos_da_gaveta::perguntar(this, idioma::t(QStringLiteral("Esta pasta tem conversas dentro")),
                                      perguntaDaPastaComConversas(nome, quantidade), std::move(botoes));
    const std::optional<QVariant> resposta = co_await std::move(perguntando);
    if (!resposta || !self || !self->_mostrada()) co_return;
    const bool levar = resposta->toString() == u"levar";
    if (!levar) co_await lista.tirarConversasDaPasta(nome);
    auto excluindo = lista.excluirPasta(nome, levar);
    const std::optional<QString> recusa = co_await std::move(excluindo);
    if (recusa && self && self->_mostrada()) self->_avisar(idioma::t(*recusa));
}

QCoro::Task<> ConversationDrawer::renomearPastaParaTeste(QString nome) {
    QPointer<ConversationDrawer> self(this);
    dialogos_da_gaveta::PedidoDeTexto pedido;
    pedido.titulo = idioma::t(QStringLiteral("Renomear pasta"));
    pedido.inicial = nome;
    pedido.rotuloOk = idioma::t(QStringLiteral("Renomear"));
    auto pedindo = dialogos_da_gaveta::pedirTexto(this, std::move(pedido));
    const std::optional<QString> resposta = co_await std::move(pedindo);
    if (!resposta) co_return;
    const QString novo = resposta->trimmed();
    if (novo.isEmpty() || novo == nome || !self || !self->_mostrada()) co_return;
    co_await self->_servicos.lista.renomearPasta(nome, novo);
    if (self) self->_montar();
}

QCoro::Task<> ConversationDrawer::reconectarPastaParaTeste(Projeto projeto) {
    QPointer<ConversationDrawer> self(this);
    // The services outlive the drawer, which may close during a wait.
    ListaDeConversas& lista = _servicos.lista;
    const ConversaAberta& aberta = _servicos.conversaAberta;
    Religador& religador = _servicos.religador;
    const QString nome = projeto.nome;
    co_await lista.completarPasta(QStringLiteral("p:") + nome);
    if (!self) co_return;

    // The open conversation when it is in this folder, else the folder's latest.
    std::optional<QString> conversa;
    if (aberta.atual() && aberta.atual()->projeto == nome) {
        conversa = aberta.atual()->id;
    } else {
        const Conversation* ultima = nullptr;
        for (const Conversation& c : lista.conversas())
            if (c.projeto == nome && (!ultima || c.updatedAt > ultima->updatedAt)) ultima = &c;
        if (ultima) conversa = ultima->id;
    }
    // Without a conversation the folder gets a terminal of its own.
    const QString terminalId = conversa ? *conversa : QStringLiteral("pasta:") + nome;

    pastasReconectando.insert(nome);
    _montar();
    // The folder leaves the set however the attempt ends, a throw included.
    struct Saida {
        QPointer<ConversationDrawer> gaveta;
        QString nome;
        ~Saida() {
            if (!gaveta) return;
            gaveta->pastasReconectando.remove(nome);
            if (gaveta->_mostrada()) gaveta->_montar();
        }
    } saida{self, nome};

    auto conectando = religador.conectarProjetoRemoto(terminalId, nome, true);
    const bool conectou = co_await std::move(conectando);
    if (conectou || !self || !self->_mostrada()) co_return;
    const std::shared_ptr<Terminal> terminal = _servicos.terminais.de(terminalId);
    const QString falha = terminal ? terminal->falha.trimmed() : QString();
    const bool credencial = terminal && terminal->tipoDaFalha == TipoDaFalhaSsh::credencial;
    const QString mensagem =
        falha.isEmpty() ? idioma::t(QStringLiteral("Não consegui conectar e o servidor não disse por quê."))
                        : idioma::t(falha);
    AcaoDoAviso acao;
    if (credencial) {
        acao.rotulo = idioma::t(QStringLiteral("Corrigir credencial"));
        acao.aoAgir = [self, projeto, terminalId] {
            if (!self) return;
            assincrono::soltar(self->_corrigirCredencial(projeto, terminalId),
                               QStringLiteral("[gaveta] credencial: "));
        };
    } else {
        acao.rotulo = idioma::t(QStringLiteral("Tentar de novo"));
        acao.aoAgir = [self, projeto] {
            if (!self) return;
            assincrono::soltar(self->reconectarPastaParaTeste(projeto),
                               QStringLiteral("[gaveta] reconectar: "));
        };
    }
    AvisoNoTopo::esconderAvisos();
    AvisoNoTopo::avisarNoTopo(this, avisoFlutuante(this, std::move(acao),
                                                   idioma::t(QStringLiteral("Não consegui reconectar")) +
                                                       QStringLiteral(": ") + mensagem));
}

QCoro::Task<> ConversationDrawer::_corrigirCredencial(Projeto projeto, QString terminalId) {
    // The SSH form with the place's server filled in; it connects the folder's terminal.
    terminal_view::OpcoesDoFormularioSsh opcoes;
    opcoes.pre =
        Servidor{projeto.host, projeto.usuario, projeto.porta, projeto.chave, projeto::nomeVisivel(projeto)};
    const std::shared_ptr<Terminal> terminal = _servicos.terminais.de(terminalId);
    QCoro::Task<bool> formulario = terminal_view::conectarSsh(this, terminal, std::move(opcoes), _servicos.sessaoDaConta);
    co_await std::move(formulario);
}

QCoro::Task<> ConversationDrawer::gerenciarArquivosParaTeste(Projeto projeto) {
    if (!_mostrada()) co_return;
    const QSize tamanho = tamanhoDoGerenciador(window()->size());
    std::function<QWidget*(largura::Painel&)> construir = [projeto, tamanho](largura::Painel& painel) {
        auto* conteudo = new ProjetoPainel(projeto);
        conteudo->setFixedSize(tamanho);
        QPointer<largura::Painel> p(&painel);
        QObject::connect(conteudo, &ProjetoPainel::fechar, conteudo, [p] {
            if (p) p->fechar();
        });
        return conteudo;
    };
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = tamanho.width();
    opcoes.altura = tamanho.height();
    co_await largura::abrirPainel(this, std::move(construir), std::move(opcoes));
}

void ConversationDrawer::abrirPastaNoSistemaParaTeste(const Projeto& projeto) {
    if (!_mostrada()) return;
    if (!QFileInfo(projeto.caminho).isDir()) {
        _avisar(idioma::t(QStringLiteral("Pasta não encontrada")));
        return;
    }
    // The path travels as one argument to the desktop's opener, never through a shell.
    if (!abrir_externo::abrir(QUrl::fromLocalFile(projeto.caminho)))
        _avisar(idioma::t(QStringLiteral("Não consegui abrir a pasta")));
}

QCoro::Task<> ConversationDrawer::_reordenarPastas(QString arrastada, QString alvo) {
    const std::optional<QStringList> ordem =
        organizacao_da_lista::ordemComArrasto(pastasDasLinhas(_servicos.lista), arrastada, alvo);
    if (!ordem) co_return;
    co_await _servicos.lista.reordenarPastas(*ordem);
}
