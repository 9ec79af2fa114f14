#include "ui/projeto/projeto_painel.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/lsp/lsp.h"
#include "core/lsp/observacao_ide.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/projetos/inteligencia_projeto.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/terminal.h"
#include "core/texto/idioma.h"
#include "core/texto/texto_literal.h"
#include "data/store.h"
#include "plataforma/abrir_externo.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/tema.h"
#include "ui/mensagem/aviso_no_topo.h"
#include "ui/navegacao/largura.h"
#include "ui/pasta_rede/pasta_rede_page.h"
#include "ui/pasta_remota/pasta_remota.h"
#include "ui/projeto/busca_rapida_dialogo.h"
#include "ui/terminal_view/formulario_ssh.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QSysInfo>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

ProjetoPainel::ProjetoPainel(Projeto projeto, QWidget* pai) : QWidget(pai), _projeto(std::move(projeto)) {
    setObjectName(QStringLiteral("projeto-painel"));
    const tema::Cores& c = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::m, tema::espaco::g);
    coluna->setSpacing(tema::espaco::p);

    auto* topo = new QHBoxLayout;
    auto* icone = new QLabel(this);
    icone->setPixmap(recursos::iconeDaInterface(
                         _projeto.remoto() ? QStringLiteral("servidor") : QStringLiteral("pasta"), c.primaria)
                         .pixmap(20, 20));
    topo->addWidget(icone);
    auto* nome = componentes::rotulo(projeto::nomeVisivel(_projeto), "tituloDeDialogo", this);
    nome->setObjectName(QStringLiteral("nome"));
    topo->addWidget(nome, 1);
    if (!_projeto.remoto() && !_projeto.naRede()) {
        auto* buscar = componentes::botaoDeIcone(QStringLiteral("buscar"), idioma::t(QStringLiteral("Abrir rapidamente")), this);
        buscar->setObjectName(QStringLiteral("abrirRapidamente"));
        connect(buscar, &QToolButton::clicked, this,
                [this] { assincrono::soltar(abrirBuscaRapida(), QStringLiteral("[projeto] busca rápida: ")); });
        topo->addWidget(buscar);
    }
    auto* fecharBotao = new QToolButton(this);
    fecharBotao->setObjectName(QStringLiteral("fechar"));
    fecharBotao->setIcon(recursos::iconeDaInterface(QStringLiteral("fechar"), c.naSuperficieVariante));
    fecharBotao->setToolTip(idioma::t(QStringLiteral("Fechar")));
    fecharBotao->setAutoRaise(true);
    connect(fecharBotao, &QToolButton::clicked, this, &ProjetoPainel::fechar);
    topo->addWidget(fecharBotao);
    coluna->addLayout(topo);

    const QString onde = _projeto.remoto() ? _projeto.usuario + u'@' + _projeto.host + u':' + _projeto.caminho
                                           : _projeto.caminho;
    auto* caminho = componentes::rotulo(onde, "secundario", this);
    caminho->setObjectName(QStringLiteral("caminho"));
    caminho->setTextInteractionFlags(Qt::TextSelectableByMouse);
    coluna->addWidget(caminho);
    _lugarDaMemoria = new QVBoxLayout;
    _lugarDaMemoria->setContentsMargins(0, 0, 0, 0);
    coluna->addLayout(_lugarDaMemoria);

    _estado = componentes::rotulo(idioma::t(QStringLiteral("Carregando…")), "secundario", this);
    _estado->setObjectName(QStringLiteral("estado"));
    _estado->setWordWrap(true);
    coluna->addWidget(_estado);

    _lista = new QListWidget(this);
    _lista->setObjectName(QStringLiteral("arquivos"));
    _lista->setFrameShape(QFrame::NoFrame);
    _lista->setVisible(false);
    coluna->addWidget(_lista, 1);

    // What a light IDE offers on the chosen file: only for a project on this computer.
    if (!_projeto.remoto() && !_projeto.naRede()) {
        _acoes = new QWidget(this);
        _acoes->setObjectName(QStringLiteral("acoes-do-arquivo"));
        auto* linha = new QHBoxLayout(_acoes);
        linha->setContentsMargins(0, 0, 0, 0);
        linha->setSpacing(tema::espaco::xs);
        auto botao = [this, linha](const char* nome, const QString& icone, const QString& dica) {
            auto* b = componentes::botaoDeIcone(icone, dica, _acoes);
            b->setObjectName(QString::fromLatin1(nome));
            linha->addWidget(b);
            return b;
        };
        _executar = botao("executar", QStringLiteral("play"), idioma::t(QStringLiteral("Executar arquivo")));
        _testar = botao("testar", QStringLiteral("check"), idioma::t(QStringLiteral("Rodar testes do arquivo")));
        _diagnosticar = botao("diagnosticar", QStringLiteral("buscar"), idioma::t(QStringLiteral("Problemas do código")));
        _editor = botao("editor", QStringLiteral("editar"), idioma::t(QStringLiteral("Abrir no editor")));
        linha->addStretch(1);
        coluna->addWidget(_acoes);
        _problemas = new QListWidget(this);
        _problemas->setObjectName(QStringLiteral("problemas"));
        _problemas->setFrameShape(QFrame::NoFrame);
        _problemas->setWordWrap(true);
        _problemas->setVisible(false);
        coluna->addWidget(_problemas);
        connect(_executar, &QToolButton::clicked, this,
                [this] { assincrono::soltar(executar(false), QStringLiteral("[projeto] executar: ")); });
        connect(_testar, &QToolButton::clicked, this,
                [this] { assincrono::soltar(executar(true), QStringLiteral("[projeto] testar: ")); });
        connect(_diagnosticar, &QToolButton::clicked, this,
                [this] { assincrono::soltar(diagnosticar(), QStringLiteral("[projeto] problemas: ")); });
        connect(_editor, &QToolButton::clicked, this, [this] {
            if (_editores.isEmpty()) return;
            if (_editores.size() == 1) {
                abrirNoEditor(_editores.first());
                return;
            }
            QMenu menu(this);
            menu.setObjectName(QStringLiteral("menu-de-editores"));
            for (const IdeExterna& e : std::as_const(_editores)) {
                // An editor's name as the system gives it: its '&' marks no shortcut key.
                QAction* a = menu.addAction(texto_literal::textoDeBotao(e.nome));
                connect(a, &QAction::triggered, this, [this, e] { abrirNoEditor(e); });
            }
            menu.exec(_editor->mapToGlobal(QPoint(0, _editor->height())));
        });
        connect(_lista, &QListWidget::currentRowChanged, this, [this] { _atualizarAcoes(); });
        _atualizarAcoes();
        assincrono::soltar(_detectarEditores(), QStringLiteral("[projeto] editores: "));
    }
    coluna->addStretch();

    assincrono::soltar(_carregar(), QStringLiteral("[projeto] listar: "));
}

QString ProjetoPainel::arquivoEscolhido() const {
    const QListWidgetItem* item = _lista->currentItem();
    if (!item || item->data(Qt::UserRole + 1).toBool()) return {};
    return item->data(Qt::UserRole).toString();
}

void ProjetoPainel::_mostrarEstado(const QString& texto) {
    _estado->setText(texto);
    _estado->setVisible(!texto.isEmpty());
}

void ProjetoPainel::_atualizarAcoes() {
    if (!_acoes) return;
    const QString arquivo = arquivoEscolhido();
    _executar->setEnabled(observacao_ide::comandoContextualDoArquivo(arquivo, false).has_value());
    _testar->setEnabled(observacao_ide::comandoContextualDoArquivo(arquivo, true).has_value());
    _diagnosticar->setEnabled(!arquivo.isEmpty());
    _editor->setEnabled(!_editores.isEmpty());
    _editor->setToolTip(_editores.isEmpty() ? idioma::t(QStringLiteral("Nenhum editor de código encontrado"))
                                            : idioma::t(QStringLiteral("Abrir no editor")));
}

void ProjetoPainel::definirEditoresParaTeste(QList<IdeExterna> editores) {
    _editores = std::move(editores);
    _atualizarAcoes();
}

namespace {
int deteccoes = 0;
}

int ProjetoPainel::deteccoesEmCurso() {
    return deteccoes;
}

QCoro::Task<> ProjetoPainel::_detectarEditores() {
    QPointer<ProjetoPainel> self(this);
    ++deteccoes;
    const QList<IdeExterna> achados = co_await IdeExternas::detectar();
    --deteccoes;
    if (!self || !_editores.isEmpty()) co_return;
    _editores = achados;
    _atualizarAcoes();
}

QCoro::Task<> ProjetoPainel::executar(bool comoTeste) {
    QPointer<ProjetoPainel> self(this);
    const QString arquivo = arquivoEscolhido();
    const std::optional<QString> comando = observacao_ide::comandoContextualDoArquivo(arquivo, comoTeste);
    if (!comando) co_return;
    OpcoesDoComando opcoes;
    opcoes.pasta = _projeto.caminho;
    // An SSH project's file runs on its server, over the live connection to it.
    if (_projeto.remoto()) opcoes.ssh = DestinoSsh{_projeto.host, _projeto.usuario, _projeto.porta};
    // The person pressed it: only a door set to refuse stops it.
    opcoes.porIA = false;
    const Zona zona;
    const QString titulo = *comando;
    try {
        const Tarefa t = co_await Tarefas::instance().iniciar(zona, *comando, QString(), titulo, opcoes);
        if (!self) co_return;
        _mostrarEstado(idioma::t(QStringLiteral("Rodando em segundo plano")) + QStringLiteral(": ") + *comando);
        Q_EMIT tarefaIniciada(t.id);
    } catch (const ErroDeEstado& e) {
        if (self) _mostrarEstado(e.mensagem());
    } catch (const std::exception& e) {
        if (self) _mostrarEstado(idioma::t(QString::fromUtf8(e.what())));
    }
}

QCoro::Task<> ProjetoPainel::diagnosticar() {
    QPointer<ProjetoPainel> self(this);
    const QString arquivo = arquivoEscolhido();
    if (arquivo.isEmpty()) co_return;
    const QString raiz = _projeto.caminho;
    Lsp& lsp = Lsp::instance();
    if (!lsp.descobrir(QDir(raiz).filePath(arquivo))) {
        _problemas->clear();
        _problemas->setVisible(false);
        _mostrarEstado(lsp.mensagemIndisponivel(QDir(raiz).filePath(arquivo)));
        Q_EMIT diagnosticado();
        co_return;
    }
    _mostrarEstado(idioma::t(QStringLiteral("Procurando problemas…")));
    QString falha;
    ResultadoLsp r;
    try {
        r = co_await lsp.diagnosticar(raiz, arquivo);
    } catch (const ErroDeEstado& e) {
        falha = e.mensagem();
    } catch (const std::exception& e) {
        falha = QString::fromUtf8(e.what());
    }
    if (!self) co_return;
    _problemas->clear();
    if (!falha.isEmpty()) {
        _problemas->setVisible(false);
        _mostrarEstado(falha);
        Q_EMIT diagnosticado();
        co_return;
    }
    const QList<ProblemaCodigo> lista = servicos_desenvolvimento::problemasDoLsp(r.dados, arquivo);
    const tema::Cores& c = tema::atual().cores();
    for (const ProblemaCodigo& p : lista) {
        const bool erro = p.severidade == ProblemaCodigo::Severidade::erro;
        const QString tipo = erro ? idioma::t(QStringLiteral("Erro"))
                                  : p.severidade == ProblemaCodigo::Severidade::aviso ? idioma::t(QStringLiteral("Aviso"))
                                                                                     : idioma::t(QStringLiteral("Nota"));
        // The server's message is outside text: a list item shows it as written.
        auto* item = new QListWidgetItem(tipo + QStringLiteral(" · ") + QString::number(p.linha) + u':' +
                                             QString::number(p.coluna) + QStringLiteral(" · ") + p.mensagem,
                                         _problemas);
        item->setForeground(erro ? c.erro : c.naSuperficie);
    }
    _problemas->setVisible(!lista.isEmpty());
    const QString resumo = lista.isEmpty() ? idioma::t(QStringLiteral("Nenhum problema encontrado"))
                                           : QString::number(lista.size()) + QStringLiteral(" ") +
                                                 idioma::t(QStringLiteral("problema(s)"));
    _mostrarEstado(resumo + QStringLiteral(" (") + r.servidor + u')');
    Q_EMIT diagnosticado();
}

void ProjetoPainel::abrirNoEditor(const IdeExterna& editor) {
    const QString arquivo = arquivoEscolhido();
    const std::optional<QString> alvo =
        arquivo.isEmpty() ? std::nullopt : std::optional(QDir(_projeto.caminho).filePath(arquivo));
    try {
        editor.abrir(alvo, _projeto.caminho);
    } catch (const ErroDeEstado& e) {
        _mostrarEstado(e.mensagem());
    } catch (const std::exception& e) {
        _mostrarEstado(QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> ProjetoPainel::_carregar() {
    QPointer<ProjetoPainel> self(this);
    const Projeto projeto = _projeto;
    QList<arquivos_do_projeto::ItemArquivo> itens;
    QString falha;
    try {
        itens = co_await arquivos_do_projeto::listar(Zona{}, projeto.caminho, projeto);
    } catch (const std::exception& e) {
        falha = QString::fromUtf8(e.what());
    }
    if (!self) co_return;
    const tema::Cores& c = tema::atual().cores();
    if (!falha.isEmpty()) {
        _estado->setText(idioma::t(falha));
    } else if (itens.isEmpty()) {
        _estado->setText(idioma::t(QStringLiteral("Pasta vazia")));
    } else {
        _estado->setVisible(false);
        _lista->setVisible(true);
        for (const auto& item : itens) {
            auto* linha = new QListWidgetItem(
                recursos::iconeDaInterface(item.pasta ? QStringLiteral("pasta") : QStringLiteral("documento"),
                                           c.naSuperficieVariante),
                item.nome, _lista);
            linha->setData(Qt::UserRole, item.nome);
            linha->setData(Qt::UserRole + 1, item.pasta);
            if (!item.pasta) linha->setToolTip(QLocale().formattedDataSize(item.tamanho));
            // Test files carry a mark of their own.
            if (!item.pasta && observacao_ide::arquivoDeTesteNoLumora(item.nome)) {
                linha->setText(item.nome + QStringLiteral("  · ") + idioma::t(QStringLiteral("teste")));
                linha->setData(Qt::UserRole + 2, true);
                linha->setToolTip(idioma::t(QStringLiteral("Arquivo de teste")) + QStringLiteral(" · ") +
                                  QLocale().formattedDataSize(item.tamanho));
            }
        }
    }
    Q_EMIT carregado();
}

QCoro::Task<> ProjetoPainel::abrirBuscaRapida() {
    QPointer<ProjetoPainel> self(this);
    if (_projeto.remoto() || _projeto.naRede()) co_return;
    const Projeto projeto = _projeto;
    std::optional<MapaDoProjeto> mapa;
    try {
        mapa = co_await InteligenciaProjeto::instance().mapear(projeto);
    } catch (...) {
        mapa.reset();
    }
    if (!self) co_return;
    if (!mapa) {
        _estado->setText(idioma::t(QStringLiteral("O índice deste projeto não está disponível.")));
        _estado->setVisible(true);
        co_return;
    }
    // The map stays as it was while the dialog is open.
    auto* dialogo = new DialogoDeBuscaRapida(*mapa, this);
    dialogo->setAttribute(Qt::WA_DeleteOnClose);
    const QString raiz = mapa->raiz;
    connect(dialogo, &QDialog::accepted, this, [this, dialogo, raiz] {
        if (!dialogo->escolhido()) return;
        const QString caminho = QDir(raiz).filePath(dialogo->escolhido()->caminho);
        abrir_externo::abrir(QUrl::fromLocalFile(caminho));
        Q_EMIT arquivoAberto(caminho);
    });
    dialogo->open();
    Q_EMIT buscaRapidaAberta(dialogo);
}

// ---- The project chooser

namespace projeto_painel {

namespace {

std::function<QString(QWidget*)>& seletorDePasta() {
    static std::function<QString(QWidget*)> s;
    return s;
}

// A row of the chooser: an icon, a title and a muted line; the whole row is pressed.
Tocavel* linhaDoSeletor(const QString& nome, const QString& icone, const QString& titulo,
                        const QString& detalhe, bool marcada, std::function<void()> acao) {
    const tema::Cores& c = tema::atual().cores();
    auto* linha = new Tocavel(std::move(acao));
    linha->setObjectName(nome);
    linha->setAccessibleName(titulo);
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
    h->setSpacing(tema::espaco::m);
    h->addWidget(componentes::iconeFixo(icone, marcada ? c.primaria : c.naSuperficieVariante, 20));
    auto* textos = new QVBoxLayout;
    textos->setSpacing(1);
    textos->addWidget(componentes::textoSimples(titulo, tema::Papel::tituloDeLista, c.naSuperficie, marcada));
    if (!detalhe.isEmpty())
        textos->addWidget(
            componentes::textoSimples(detalhe, tema::Papel::subtituloDeLista, c.naSuperficieVariante));
    h->addLayout(textos, 1);
    if (marcada) h->addWidget(componentes::iconeFixo(QStringLiteral("check"), c.primaria, 18));
    return linha;
}

} // namespace

void definirSeletorDePastaParaTeste(std::function<QString(QWidget*)> seletor) {
    seletorDePasta() = std::move(seletor);
}

QList<Projeto> projetosDoSeletor(const QList<Projeto>& projetos, FiltroDoSeletorProjeto filtro) {
    QList<Projeto> r;
    for (const Projeto& p : projetos) {
        const bool ssh = p.onde == u"ssh";
        if (filtro == FiltroDoSeletorProjeto::todos || (filtro == FiltroDoSeletorProjeto::remoto) == ssh) r << p;
    }
    return r;
}

QCoro::Task<> escolherProjeto(QWidget* contexto, FiltroDoSeletorProjeto filtro, SessaoDaConta& sessao) {
    const qint64 geracao = Store::instance().geracaoContaLocal();
    QPointer<QWidget> dono = contexto;
    const QList<Projeto> projetos = projetosDoSeletor(Projetos::instance().todos(), filtro);
    const std::optional<Projeto> atual = Projetos::instance().atual();
    auto construir = [projetos, atual, filtro](largura::Dropdown& dropdown) -> QWidget* {
        QPointer<largura::Dropdown> d = &dropdown;
        auto escolher = [d](QString valor) {
            return [d, valor] {
                if (d) d->fechar(QVariant(valor));
            };
        };
        auto* corpo = new QWidget;
        corpo->setObjectName(QStringLiteral("seletor-de-projeto"));
        auto* coluna = new QVBoxLayout(corpo);
        coluna->setContentsMargins(tema::espaco::xs, tema::espaco::p, tema::espaco::xs, tema::espaco::p);
        coluna->setSpacing(0);
        auto* titulo = componentes::rotulo(idioma::t(filtro == FiltroDoSeletorProjeto::remoto
                                                          ? QStringLiteral("Selecionar conexão")
                                                          : filtro == FiltroDoSeletorProjeto::local
                                                          ? QStringLiteral("Selecionar projeto")
                                                          : QStringLiteral("Onde a IA vai trabalhar")),
                                           "legenda");
        titulo->setContentsMargins(tema::espaco::m, 0, tema::espaco::m, tema::espaco::xs);
        coluna->addWidget(titulo);
        for (const Projeto& p : projetos) {
            const QString onde = p.remoto() ? p.usuario + u'@' + p.host + u':' + p.caminho : p.caminho;
            coluna->addWidget(linhaDoSeletor(
                QStringLiteral("projeto-") + p.nome,
                p.remoto() ? QStringLiteral("servidor") : QStringLiteral("pasta"), projeto::nomeVisivel(p),
                onde, atual && atual->nome == p.nome, escolher(QStringLiteral("p:") + p.nome)));
        }
        if (filtro == FiltroDoSeletorProjeto::todos)
            coluna->addWidget(linhaDoSeletor(QStringLiteral("nenhum-projeto"), QStringLiteral("cancelar"),
                                             idioma::t(QStringLiteral("Nenhum projeto")), {}, !atual,
                                             escolher(QStringLiteral("nenhum"))));
        else if (projetos.isEmpty())
            coluna->addWidget(linhaDoSeletor(QStringLiteral("nenhum-recente"), QStringLiteral("pasta"),
                                             idioma::t(QStringLiteral("Nenhum projeto recente.")), {}, false,
                                             [] {}));
        coluna->addWidget(componentes::divisor());
        if (filtro != FiltroDoSeletorProjeto::remoto)
            coluna->addWidget(linhaDoSeletor(QStringLiteral("pasta-deste-aparelho"), QStringLiteral("pastaNova"),
                                             idioma::t(QStringLiteral("Adicionar pasta deste aparelho")), {},
                                             false, escolher(QStringLiteral("local"))));
        if (filtro == FiltroDoSeletorProjeto::todos)
            coluna->addWidget(linhaDoSeletor(QStringLiteral("pasta-de-outro-aparelho"),
                                             QStringLiteral("computador"),
                                             idioma::t(QStringLiteral("Pasta de outro aparelho meu")), {}, false,
                                             escolher(QStringLiteral("rede"))));
        if (filtro != FiltroDoSeletorProjeto::local)
            coluna->addWidget(linhaDoSeletor(QStringLiteral("nova-conexao-ssh"), QStringLiteral("servidor"),
                                             idioma::t(QStringLiteral("Nova conexão SSH")), {}, false,
                                             escolher(QStringLiteral("ssh"))));
        return corpo;
    };
    // Named before the await: see core/base/gcc12.h.
    auto aberto = largura::abrirDropdown(contexto, construir, 370, 410);
    const std::optional<QVariant> fim = co_await std::move(aberto);
    if (!fim || Store::instance().geracaoContaLocal() != geracao) co_return;
    const QString valor = fim->toString();
    if (valor == u"nenhum") {
        Projetos::instance().fechar();
    } else if (valor.startsWith(u"p:")) {
        std::optional<Projeto> p = Projetos::instance().porNome(valor.mid(2));
        if (!p) co_return;
        // A folder of this computer is looked at before it opens: a project whose folder
        // is gone, or cannot be reached now, stays closed with a notice saying which.
        if (p->onde == u"local" && Projetos::instance().daquiMesmo(*p)) {
            auto conferindo = Projetos::conferirDiretorio(p->caminho);
            const std::optional<bool> existe = co_await std::move(conferindo);
            if (!dono || Store::instance().geracaoContaLocal() != geracao) co_return;
            if (!existe || !*existe) {
                AvisoNoTopo::avisarNoTopo(
                    dono, existe ? idioma::t(QStringLiteral("Pasta não encontrada"))
                                 : idioma::t(QStringLiteral("Não foi possível acessar a pasta.")));
                co_return;
            }
        }
        Projetos::instance().abrir(*p);
    } else if (valor == u"rede") {
        // A folder another of the person's devices shares on the same wi-fi.
        auto procurando = pasta_rede_page::abrirPastaDeOutroAparelho(dono);
        const std::optional<Projeto> novo = co_await std::move(procurando);
        if (!novo || Store::instance().geracaoContaLocal() != geracao) co_return;
        Projetos::instance().abrir(*novo);
    } else if (valor == u"ssh") {
        if (!dono) co_return;
        auto conectando = abrirNovaConexaoSsh(dono, sessao);
        co_await std::move(conectando);
    } else if (valor == u"local") {
        auto abrindo = abrirNovoProjetoLocal(dono);
        co_await std::move(abrindo);
    }
}

QCoro::Task<> abrirNovoProjetoLocal(QWidget* contexto) {
    const qint64 geracao = Store::instance().geracaoContaLocal();
    QPointer<QWidget> dono = contexto;
    const QString pasta =
        seletorDePasta() ? seletorDePasta()(dono)
                         : QFileDialog::getExistingDirectory(dono ? dono->window() : nullptr,
                                                             idioma::t(QStringLiteral("Escolha a pasta do projeto.")));
    if (pasta.isEmpty() || Store::instance().geracaoContaLocal() != geracao) co_return;
    Projeto novo;
    novo.caminho = QDir::cleanPath(pasta);
    novo.nome = QFileInfo(novo.caminho).fileName();
    if (novo.nome.isEmpty()) novo.nome = novo.caminho;
    novo.onde = QStringLiteral("local");
    novo.dono = Projetos::_esteAparelho();
    // Another folder with the same name keeps its own entry.
    const QString base = novo.nome;
    for (int n = 2; Projetos::instance().porNome(novo.nome) &&
                    Projetos::instance().porNome(novo.nome)->caminho != novo.caminho;
         ++n)
        novo.nome = base + QStringLiteral(" (") + QString::number(n) + u')';
    Projetos::instance().abrir(novo);
}

QCoro::Task<> abrirNovaConexaoSsh(QWidget* contexto, SessaoDaConta& sessao) {
    QPointer<QWidget> dono = contexto;
    if (!dono || !dono->isVisible()) co_return;
    // The open conversation's terminal; without a conversation, the one used without one.
    std::shared_ptr<Terminal> terminal = Terminal::instance();
    if (!terminal) terminal = Terminais::instance().de();
    auto formulario = terminal_view::conectarSsh(dono, terminal, terminal_view::OpcoesDoFormularioSsh{}, sessao);
    if (!co_await std::move(formulario)) co_return;
    if (!dono || !terminal->emSsh()) co_return;
    const QString host = terminal->host;
    const QString usuario = terminal->usuario;
    const int porta = terminal->porta;
    const QString chave = terminal->chave;
    // The folder is picked on the server itself, starting at the user's home.
    auto escolhendo = pasta_remota::escolherPastaRemota(dono, terminal->clienteSsh(), QStringLiteral("/home/") + usuario,
                                                         idioma::t(QStringLiteral("Pasta em")) + u' ' + host);
    const std::optional<QString> resposta = co_await std::move(escolhendo);
    if (!resposta || !dono) co_return;
    const QString caminho = resposta->trimmed();
    if (caminho.isEmpty()) co_return;
    const QStringList partes = caminho.split(u'/', Qt::SkipEmptyParts);
    Projeto novo;
    novo.nome = partes.isEmpty() ? caminho : partes.last();
    novo.caminho = caminho;
    novo.onde = QStringLiteral("ssh");
    novo.host = host;
    novo.porta = porta;
    novo.usuario = usuario;
    novo.dono = QSysInfo::machineHostName();
    novo.chave = chave;
    Projetos::instance().abrir(novo);
}

} // namespace projeto_painel

void ProjetoPainel::mostrarIndicadorDeMemoria(QWidget* indicador) {
    indicador->setParent(this);
    _lugarDaMemoria->addWidget(indicador);
}
