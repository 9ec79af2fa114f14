#include "ui/ajustes/comandos_page.h"

#include "core/base/assincrono.h"
#include "core/base/json.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/esvaziar.h"
#include "ui/base/rotulo_limitado.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// What a save or a removal failed with, as one sentence: the service's own rule when it
// refused the name or the text.
QString fraseDe(std::exception_ptr falha) {
    try {
        std::rethrow_exception(falha);
    } catch (const json::ErroDeFormato& e) {
        // The format error's own prefix is no part of the sentence.
        const QString regra = QString::fromUtf8(e.what()).remove(QStringLiteral("FormatException: "));
        return idioma::t(regra);
    } catch (...) {
        return componentes::fraseDaFalha(std::current_exception());
    }
}

QWidget* cartao(const ComandoSalvo& c, std::function<void()> editar, std::function<void()> remover) {
    const tema::Cores& cores = tema::atual().cores();
    auto* quadro = new QFrame;
    quadro->setObjectName(u"comando-"_s + c.nome);
    quadro->setProperty("papel", u"cartao"_s);
    auto* linha = new QHBoxLayout(quadro);
    linha->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::p, tema::espaco::p);
    linha->setSpacing(tema::espaco::m);
    linha->addWidget(componentes::iconeFixo(c.doProjeto ? u"pasta"_s : u"raio"_s, cores.primaria, 20), 0,
                     Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(tema::espaco::xxs);
    QLabel* nome =
        componentes::textoSimples(u"/"_s + c.nome, tema::Papel::tituloDeLista, cores.naSuperficie, true);
    nome->setObjectName(u"nome"_s);
    textos->addWidget(nome);
    // The description, else the text itself, in two lines at most.
    auto* resumo = new RotuloLimitado(c.descricao.isEmpty() ? c.modelo : c.descricao, 2);
    resumo->setObjectName(u"resumo"_s);
    resumo->setProperty("papel", u"secundario"_s);
    textos->addWidget(resumo);
    linha->addLayout(textos, 1);
    if (c.doProjeto) {
        QLabel* chip = componentes::rotuloDeTexto(idioma::t(u"do projeto"_s));
        chip->setObjectName(u"do-projeto"_s);
        chip->setStyleSheet(u"QLabel#do-projeto { "_s +
                            componentes::estiloDeTextoSimples(tema::tamanhoDe(tema::Papel::legenda),
                                                              cores.naSuperficieVariante) +
                            u" border: 1px solid %1; border-radius: 9px; padding: 1px 8px; }"_s.arg(
                                tema::css(cores.contornoVariante)));
        linha->addWidget(chip, 0, Qt::AlignVCenter);
        return quadro;
    }
    QToolButton* editarBotao = componentes::botaoDeIcone(u"editar"_s, idioma::t(u"Editar"_s));
    editarBotao->setObjectName(u"editar"_s);
    QObject::connect(editarBotao, &QToolButton::clicked, quadro, std::move(editar));
    linha->addWidget(editarBotao, 0, Qt::AlignVCenter);
    QToolButton* excluir = componentes::botaoDeIcone(u"lixeira"_s, idioma::t(u"Excluir"_s));
    excluir->setObjectName(u"excluir"_s);
    QObject::connect(excluir, &QToolButton::clicked, quadro, std::move(remover));
    linha->addWidget(excluir, 0, Qt::AlignVCenter);
    return quadro;
}

} // namespace

DialogoDoComando::DialogoDoComando(const std::optional<ComandoSalvo>& comando, QWidget* pai) : QDialog(pai) {
    setObjectName(u"dialogo-do-comando"_s);
    setModal(true);
    const QString titulo = comando ? idioma::t(u"Editar comando"_s) : idioma::t(u"Novo comando"_s);
    setWindowTitle(titulo);
    setFixedWidth(520);
    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(tema::espaco::gg, tema::espaco::g, tema::espaco::gg, tema::espaco::g);
    fora->addWidget(componentes::rotulo(titulo, "tituloDeDialogo"));
    QVBoxLayout* coluna = nullptr;
    QScrollArea* rolagem = componentes::paginaRolavel(coluna);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    coluna->setContentsMargins(0, 0, 0, 0);
    fora->addWidget(rolagem, 1);

    coluna->addWidget(componentes::rotulo(idioma::t(u"Nome"_s)));
    auto* linhaDoNome = new QHBoxLayout;
    linhaDoNome->addWidget(componentes::rotuloDeTexto(u"/"_s));
    _nome = new QLineEdit(comando ? comando->nome : QString());
    _nome->setObjectName(u"nome"_s);
    // A saved command keeps its name: its file is named after it.
    _nome->setEnabled(!comando);
    linhaDoNome->addWidget(_nome, 1);
    coluna->addLayout(linhaDoNome);
    coluna->addWidget(componentes::rotulo(idioma::t(u"Letras minúsculas, números, - e _."_s), "secundario"));
    coluna->addWidget(componentes::rotulo(idioma::t(u"Descrição (aparece na lista)"_s)));
    _descricao = new QLineEdit(comando ? comando->descricao : QString());
    _descricao->setObjectName(u"descricao"_s);
    coluna->addWidget(_descricao);
    coluna->addWidget(componentes::rotulo(idioma::t(u"Texto que vai para a IA"_s)));
    _texto = new QPlainTextEdit(comando ? comando->modelo : QString());
    _texto->setObjectName(u"texto"_s);
    const int linha = _texto->fontMetrics().lineSpacing();
    _texto->setMinimumHeight(linha * 4 + 12);
    _texto->setMaximumHeight(linha * 12 + 12);
    coluna->addWidget(_texto);
    auto* ajuda = componentes::rotulo(
        idioma::t(u"Use {{argumento}} onde entra o que você digitar depois do comando."_s), "secundario");
    ajuda->setWordWrap(true);
    coluna->addWidget(ajuda);
    coluna->addStretch(1);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    QPushButton* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
    cancelar->setObjectName(u"cancelar"_s);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    botoes->addWidget(cancelar);
    _salvar = componentes::botao(idioma::t(u"Salvar"_s), "preenchido");
    _salvar->setObjectName(u"salvar"_s);
    connect(_salvar, &QPushButton::clicked, this, &QDialog::accept);
    botoes->addWidget(_salvar);
    fora->addLayout(botoes);
    resize(520, std::min(560, sizeHint().height() + linha * 6));
}

ComandosPage::ComandosPage(ServicosDosComandos servicos, QWidget* pai)
    : QWidget(pai), _s(std::move(servicos)) {
    setObjectName(u"comandos-page"_s);
    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* coluna = nullptr;
    _rolagem = componentes::paginaRolavel(coluna);
    _rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fora->addWidget(_rolagem);
    coluna->addWidget(componentes::rotulo(idioma::t(u"Comandos"_s), "tituloDePagina"));
    _ocupado = componentes::girador(28, 3);
    _ocupado->setObjectName(u"carregando"_s);
    coluna->addWidget(_ocupado, 0, Qt::AlignHCenter);
    _lista = new QVBoxLayout;
    _lista->setSpacing(tema::espaco::p);
    coluna->addLayout(_lista);
    // Room under the last card, so the floating button covers none.
    coluna->addSpacing(72);
    coluna->addStretch(1);
    _novo = componentes::botao(idioma::t(u"Novo comando"_s), "preenchido", this);
    _novo->setObjectName(u"novo-comando"_s);
    _novo->setIcon(recursos::iconeDaInterface(u"adicionar"_s, tema::atual().cores().naPrimaria));
    connect(_novo, &QPushButton::clicked, this, [this] { editar(std::nullopt); });
    _novo->raise();
    _redesenhar();
}

void ComandosPage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    _posicionarBotao();
    // Loaded once per opening of the page.
    if (_pediuCarga) return;
    _pediuCarga = true;
    assincrono::soltar(_carregar(), u"[comandos] "_s);
}

void ComandosPage::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    _posicionarBotao();
}

void ComandosPage::_posicionarBotao() {
    _novo->adjustSize();
    _novo->move(width() - _novo->width() - tema::espaco::gg, height() - _novo->height() - tema::espaco::gg);
    _novo->raise();
}

QCoro::Task<> ComandosPage::_carregar() {
    QPointer<ComandosPage> eu(this);
    ComandosSalvos& comandos = _s.comandos;
    const std::optional<Projeto> projeto = _s.projeto ? _s.projeto() : std::nullopt;
    QString falha;
    try {
        co_await comandos.carregar(projeto);
    } catch (...) {
        // A folder that cannot be read: said, not a busy ring for ever.
        falha = componentes::fraseDaFalha(std::current_exception());
    }
    if (!eu) co_return;
    eu->_carregando = false;
    eu->_falhaDaCarga = falha;
    eu->_redesenhar();
}

void ComandosPage::_redesenhar() {
    componentes::esvaziar(_lista);
    _ocupado->setVisible(_carregando);
    if (_carregando) return;
    const tema::Cores& c = tema::atual().cores();
    auto* explica = componentes::rotulo(
        idioma::t(
            u"No chat, comece a mensagem com / para disparar um destes. Comandos guardados em "
            u".lumora/comandos dentro do projeto valem para todo mundo do time e aparecem aqui também."_s),
        "secundario");
    explica->setWordWrap(true);
    _lista->addWidget(explica);
    if (!_falhaDaCarga.isEmpty()) {
        QLabel* falha = componentes::textoSimples(_falhaDaCarga, tema::Papel::corpo, c.erro);
        falha->setObjectName(u"falha-da-carga"_s);
        falha->setWordWrap(true);
        _lista->addWidget(falha);
    }
    const QList<ComandoSalvo> itens = _s.comandos.itens();
    if (itens.isEmpty()) {
        QLabel* vazio = componentes::textoSimples(idioma::t(u"Nenhum comando salvo ainda."_s),
                                                  tema::Papel::corpo, c.naSuperficieVariante);
        vazio->setObjectName(u"sem-comandos"_s);
        _lista->addWidget(vazio);
        return;
    }
    QPointer<ComandosPage> eu(this);
    for (const ComandoSalvo& comando : itens)
        _lista->addWidget(cartao(
            comando,
            [eu, comando] {
                if (eu) eu->editar(comando);
            },
            [eu, comando] {
                if (eu) eu->remover(comando);
            }));
}

void ComandosPage::editar(const std::optional<ComandoSalvo>& comando) {
    if (comando && comando->doProjeto) return;
    QPointer<ComandosPage> eu(this);
    QPointer<DialogoDoComando> dialogo = new DialogoDoComando(comando, window());
    connect(dialogo, &QDialog::finished, this, [eu, dialogo](int resultado) {
        if (!dialogo) return;
        // The texts as typed; the dialog goes whatever the answer.
        const QString nome = dialogo->campoNome()->text();
        const QString descricao = dialogo->campoDescricao()->text();
        const QString texto = dialogo->campoTexto()->toPlainText();
        dialogo->deleteLater();
        if (resultado != QDialog::Accepted || !eu) return;
        assincrono::soltar(
            [](QPointer<ComandosPage> eu, ComandosSalvos& comandos, QString descricao, QString nome,
               QString texto) -> QCoro::Task<> {
                QString falha;
                try {
                    co_await comandos.salvar(descricao, nome, texto);
                } catch (...) {
                    falha = fraseDe(std::current_exception());
                }
                if (!eu) co_return;
                if (!falha.isEmpty()) {
                    AvisoNoTopo::avisarNoTopo(eu.data(), falha);
                    co_return;
                }
                eu->_redesenhar();
            }(eu, eu->_s.comandos, descricao, nome, texto),
            u"[comandos] "_s);
    });
    dialogo->open();
}

void ComandosPage::remover(const ComandoSalvo& comando) {
    if (comando.doProjeto) return;
    QPointer<ComandosPage> eu(this);
    assincrono::soltar(
        [](QPointer<ComandosPage> eu, ComandosSalvos& comandos, QString nome) -> QCoro::Task<> {
            QString falha;
            try {
                co_await comandos.remover(nome);
            } catch (...) {
                // The file stays and the list with it; the person is told why.
                falha = fraseDe(std::current_exception());
            }
            if (!eu) co_return;
            if (!falha.isEmpty()) AvisoNoTopo::avisarNoTopo(eu.data(), falha);
            eu->_redesenhar();
        }(eu, _s.comandos, comando.nome),
        u"[comandos] "_s);
}
