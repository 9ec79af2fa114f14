#include "ui/arquivos/revisao_codigo.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"
#include "ui/conta/dialogos_da_conta.h"
#include "ui/mensagem/aviso_no_topo.h"
#include "ui/navegacao/largura.h"
#include "ui/revisao_codigo/fluxo_git_guiado.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Paths, diff lines and tool texts come from outside: always plain text.
QLabel* rotulo(const QString& texto, const QColor& cor, tema::Papel papel = tema::Papel::corpo,
               bool negrito = false) {
    return componentes::textoSimples(texto, papel, cor, negrito);
}

QString mensagemDe(std::exception_ptr erro) {
    try {
        std::rethrow_exception(erro);
    } catch (const ErroDeEstado& e) {
        return e.mensagem();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return idioma::t(u"Não foi possível concluir esta ação. Tente de novo."_s);
    }
}

// The badge state of a file: "restaurado", "aceito", "parcial" or "pendente".
QString estadoDaRevisao(const ArquivoDoCheckpoint& a) {
    if (a.restaurado) return u"restaurado"_s;
    if (a.revisao == u"aceita") return u"aceito"_s;
    if (a.revisao == u"parcial") return u"parcial"_s;
    return u"pendente"_s;
}

// The review state of a file, in words.
QString rotuloDoEstado(const QString& estado) {
    if (estado == u"aceito") return idioma::t(u"Aceito"_s);
    if (estado == u"restaurado") return idioma::t(u"Desfeito"_s);
    if (estado == u"parcial") return idioma::t(u"Parcial"_s);
    return idioma::t(u"Pendente"_s);
}

QLabel* selo(const QString& estado) {
    const tema::Cores& c = tema::atual().cores();
    const QColor fundo = estado == u"aceito"       ? c.containerPrimario
                         : estado == u"restaurado" ? c.containerErro
                                                   : c.superficieVariante;
    const QColor texto = estado == u"aceito"       ? c.naContainerPrimario
                         : estado == u"restaurado" ? c.naContainerErro
                                                   : c.naSuperficieVariante;
    auto* l = rotulo(rotuloDoEstado(estado), texto, tema::Papel::pilulaCompacta);
    l->setObjectName(u"selo-da-revisao"_s);
    l->setStyleSheet(u"color: %1; background: %2; border-radius: 8px; padding: 2px 8px;"_s.arg(
        tema::css(texto), tema::css(fundo)));
    return l;
}

QPushButton* botao(const QString& id, const QString& texto, const char* papel = nullptr) {
    auto* b = componentes::botao(texto, papel);
    b->setObjectName(id);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QString iconeDoTipo(const QString& tipo) {
    return tipo == u"novo" ? u"adicionar"_s : tipo == u"removido" ? u"lixeira"_s : u"editar"_s;
}

} // namespace

// ---- Helpers

QString revisao_codigo::_base(const QString& caminho) {
    const QStringList pedacos = caminho.split(QRegularExpression(uR"([/\\])"_s), Qt::SkipEmptyParts);
    return pedacos.isEmpty() ? caminho : pedacos.last();
}

QString revisao_codigo::_pasta(const QString& caminho) {
    const QString base = _base(caminho);
    return base.size() < caminho.size() ? caminho.chopped(base.size()) : caminho;
}

QString revisao_codigo::_tipoDoArquivo(const ArquivoDoCheckpoint& a) {
    if (!a.existia) return u"novo"_s;
    if (a.hashDepois == u"-") return u"removido"_s;
    return u"editado"_s;
}

int revisao_codigo::larguraDoDialogo(int janela) {
    if (janela < 720) return janela;
    return std::clamp(int(janela * 0.9), 720, 1320);
}

// ---- One file

ArquivoEmRevisao::ArquivoEmRevisao(
    ArquivoDoCheckpoint arquivo, const OperacoesDaRevisao& operacoes,
    std::function<void(std::function<QCoro::Task<>()>, QPointer<ArquivoEmRevisao>)> individual, bool ocupado,
    QWidget* pai)
    : QWidget(pai), _arquivo(std::move(arquivo)), _operacoes(operacoes), _individual(std::move(individual)),
      _ocupado(ocupado) {
    setObjectName(u"arquivo-em-revisao"_s);
    auto* externo = new QVBoxLayout(this);
    externo->setContentsMargins(0, 0, 0, 0);
    auto* rolagem = new QScrollArea;
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    auto* corpo = new QWidget;
    _coluna = new QVBoxLayout(corpo);
    _coluna->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
    _coluna->setSpacing(tema::espaco::p);
    rolagem->setWidget(corpo);
    externo->addWidget(rolagem);
    _desenhar();
}

QCoro::Task<> ArquivoEmRevisao::carregar() {
    QPointer<ArquivoEmRevisao> eu = this;
    if (!_operacoes.carregarArquivo) co_return;
    const QString caminho = _arquivo.caminho;
    try {
        auto tarefa = _operacoes.carregarArquivo(caminho);
        ArquivoParaRevisao r = co_await std::move(tarefa);
        if (!eu) co_return;
        _revisao = std::move(r);
        _arquivo = _revisao->arquivo;
    } catch (...) {
        const QString texto = mensagemDe(std::current_exception());
        if (!eu) co_return;
        _erroDeCarga = texto;
    }
    _desenhar();
}

void ArquivoEmRevisao::mostrarFalha(const QString& texto) {
    _textoDaFalha = texto;
    if (!_falha) return;
    _falha->setText(texto);
    _falha->setVisible(!texto.isEmpty());
}

void ArquivoEmRevisao::_desenhar() {
    while (QLayoutItem* item = _coluna->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    const tema::Cores& c = tema::atual().cores();
    const QString caminho = _arquivo.caminho;

    auto* topo = new QHBoxLayout;
    topo->setSpacing(tema::espaco::p);
    auto* nome = rotulo(caminho, c.naSuperficie, tema::Papel::tituloDeLista, true);
    nome->setWordWrap(true);
    nome->setObjectName(u"caminho-em-revisao"_s);
    topo->addWidget(nome, 1);
    topo->addWidget(selo(estadoDaRevisao(_arquivo)), 0, Qt::AlignTop);
    auto* topoW = new QWidget;
    topoW->setLayout(topo);
    _coluna->addWidget(topoW);

    QPointer<ArquivoEmRevisao> eu = this;
    const auto individual = _individual;
    auto* botoes = new QHBoxLayout;
    botoes->setSpacing(tema::espaco::p);
    const bool restaurado = estadoDaRevisao(_arquivo) == u"restaurado";
    if (_operacoes.aceitarArquivo && !restaurado && estadoDaRevisao(_arquivo) != u"aceito") {
        auto* b = botao(u"aceitar-arquivo"_s, idioma::t(u"Aceitar arquivo"_s), "preenchido");
        b->setEnabled(!_ocupado);
        const auto op = _operacoes.aceitarArquivo;
        connect(b, &QPushButton::clicked, this,
                [individual, op, caminho, eu] { individual([op, caminho] { return op(caminho); }, eu); });
        botoes->addWidget(b);
    }
    if (_operacoes.desfazerArquivo && !restaurado) {
        auto* b = botao(u"desfazer-arquivo"_s, idioma::t(u"Desfazer arquivo"_s));
        b->setEnabled(!_ocupado);
        const auto op = _operacoes.desfazerArquivo;
        connect(b, &QPushButton::clicked, this,
                [individual, op, caminho, eu] { individual([op, caminho] { return op(caminho); }, eu); });
        botoes->addWidget(b);
    }
    botoes->addStretch();
    auto* botoesW = new QWidget;
    botoesW->setLayout(botoes);
    _coluna->addWidget(botoesW);

    _falha = rotulo(QString(), c.erro, tema::Papel::legenda);
    _falha->setObjectName(u"falha-da-revisao"_s);
    _falha->setWordWrap(true);
    _falha->hide();
    _coluna->addWidget(_falha);

    if (!_textoDaFalha.isEmpty()) mostrarFalha(_textoDaFalha);
    if (!_erroDeCarga.isEmpty()) {
        _falha->setText(_erroDeCarga);
        _falha->show();
    } else if (!_revisao) {
        _coluna->addWidget(rotulo(idioma::t(u"Carregando alterações…"_s), c.naSuperficieVariante));
    } else {
        const ArquivoParaRevisao& r = *_revisao;
        if (!r.aviso.isEmpty()) {
            auto* aviso = rotulo(r.aviso, c.erro, tema::Papel::legenda);
            aviso->setObjectName(u"aviso-da-revisao"_s);
            aviso->setWordWrap(true);
            _coluna->addWidget(aviso);
        }
        if (r.binario) {
            _coluna->addWidget(rotulo(idioma::t(u"Arquivo binário"_s) + u" · "_s +
                                          QString::number(r.bytesAntes) + u" → "_s +
                                          QString::number(r.bytesDepois) + u" bytes"_s,
                                      c.naSuperficieVariante));
        } else if (r.diff && r.diff->hunks.isEmpty()) {
            _coluna->addWidget(rotulo(idioma::t(u"Sem diferenças em relação ao estado anterior."_s),
                                      c.naSuperficieVariante));
        } else if (r.diff) {
            const QFont mono = tema::atual().fonte(tema::Papel::monoespacado);
            for (const HunkDoDiff& h : r.diff->hunks) {
                auto* cartao = new QFrame;
                cartao->setObjectName(u"trecho-"_s + QString::number(h.id));
                cartao->setAttribute(Qt::WA_StyledBackground);
                cartao->setStyleSheet(
                    u"QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }"_s.arg(
                        cartao->objectName(), tema::css(c.containerMaisBaixo), tema::css(c.cartaoBorda),
                        QString::number(tema::raio::pequeno)));
                auto* col = new QVBoxLayout(cartao);
                col->setContentsMargins(tema::espaco::p, tema::espaco::xs, tema::espaco::p, tema::espaco::p);
                col->setSpacing(0);
                auto* cab = new QHBoxLayout;
                auto* titulo = rotulo(h.cabecalho(), c.naSuperficieVariante, tema::Papel::legenda);
                titulo->setFont(mono);
                cab->addWidget(titulo, 1);
                const int id = h.id;
                if (_operacoes.aceitarHunk && !restaurado) {
                    auto* b = botao(u"aceitar-trecho"_s, idioma::t(u"Aceitar trecho"_s));
                    b->setEnabled(!_ocupado);
                    const auto op = _operacoes.aceitarHunk;
                    connect(b, &QPushButton::clicked, this, [individual, op, caminho, id, eu] {
                        individual([op, caminho, id] { return op(caminho, id); }, eu);
                    });
                    cab->addWidget(b);
                }
                if (_operacoes.desfazerHunk && !restaurado) {
                    auto* b = botao(u"desfazer-trecho"_s, idioma::t(u"Desfazer trecho"_s));
                    b->setEnabled(!_ocupado);
                    const auto op = _operacoes.desfazerHunk;
                    connect(b, &QPushButton::clicked, this, [individual, op, caminho, id, eu] {
                        individual([op, caminho, id] { return op(caminho, id); }, eu);
                    });
                    cab->addWidget(b);
                }
                col->addLayout(cab);
                col->addSpacing(tema::espaco::xs);
                for (const LinhaDoDiff& l : h.linhas) {
                    const bool mais =
                        l.tipo == TipoLinhaDoDiff::adicionada || l.tipo == TipoLinhaDoDiff::movidaPara;
                    const bool menos =
                        l.tipo == TipoLinhaDoDiff::removida || l.tipo == TipoLinhaDoDiff::movidaDe;
                    const QString marca = mais ? u"+ "_s : menos ? u"- "_s : u"  "_s;
                    const QColor cor = mais    ? QColor(tema::atual().escuro() ? 0xFF86EFAC : 0xFF15803D)
                                       : menos ? c.erro
                                               : c.naSuperficie;
                    auto* linha = rotulo(marca + l.texto, cor);
                    linha->setFont(mono);
                    linha->setObjectName(mais ? u"linha-mais"_s : menos ? u"linha-menos"_s : u"linha"_s);
                    if (mais || menos) {
                        QColor fundo = cor;
                        fundo.setAlpha(28);
                        linha->setStyleSheet(u"color: %1; background: %2; padding: 0 4px;"_s.arg(
                            tema::css(cor), fundo.name(QColor::HexArgb)));
                    } else {
                        linha->setStyleSheet(
                            u"color: %1; background: transparent; padding: 0 4px;"_s.arg(tema::css(cor)));
                    }
                    col->addWidget(linha);
                }
                _coluna->addWidget(cartao);
            }
        }
    }
    _coluna->addStretch();
}

// ---- The dialog

std::function<QCoro::Task<bool>(QWidget*)>& DialogoDeRevisao::perguntarRecusa() {
    static std::function<QCoro::Task<bool>(QWidget*)> f = [](QWidget* contexto) -> QCoro::Task<bool> {
        auto pergunta = dialogos_da_conta::confirmar(
            contexto, u"recusar-tudo"_s, idioma::t(u"Recusar todas as alterações?"_s),
            idioma::t(
                u"Os arquivos deste conjunto voltarão ao estado anterior à resposta. Edições posteriores "
                u"bloqueiam a restauração."_s),
            idioma::t(u"Cancelar"_s), idioma::t(u"Recusar tudo"_s), true);
        co_return co_await std::move(pergunta);
    };
    return f;
}

DialogoDeRevisao::DialogoDeRevisao(QList<ArquivoDoCheckpoint> arquivos, QList<AcaoDaIa> acoes,
                                   std::optional<ExecucaoDaTarefa> execucao, OperacoesDaRevisao operacoes,
                                   std::function<void()> fechar, QWidget* pai)
    : QWidget(pai), _arquivos(std::move(arquivos)), _acoes(std::move(acoes)), _execucao(std::move(execucao)),
      _operacoes(std::move(operacoes)), _fechar(std::move(fechar)) {
    setObjectName(u"dialogo-de-revisao"_s);
    if (!_arquivos.isEmpty()) _selecionado = _arquivos.first().caminho;
    _montar();
}

void DialogoDeRevisao::_montar() {
    const tema::Cores& c = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::g, tema::espaco::gg, tema::espaco::g);
    coluna->setSpacing(tema::espaco::m);

    auto* topo = new QHBoxLayout;
    topo->setSpacing(tema::espaco::m);
    auto* icone = new QLabel;
    icone->setPixmap(recursos::iconeDaInterface(u"escudo"_s, c.primaria).pixmap(24, 24));
    topo->addWidget(icone, 0, Qt::AlignTop);
    auto* titulos = new QVBoxLayout;
    titulos->setSpacing(tema::espaco::xxs);
    titulos->addWidget(
        rotulo(idioma::t(u"Revisão das alterações"_s), c.naSuperficie, tema::Papel::tituloDeDialogo));
    auto* sub = rotulo(u"Pro · "_s + QString::number(_arquivos.size()) + u' ' +
                           idioma::t(u"arquivos protegidos pelo checkpoint"_s),
                       c.naSuperficieVariante, tema::Papel::legenda);
    sub->setObjectName(u"subtitulo-da-revisao"_s);
    titulos->addWidget(sub);
    topo->addLayout(titulos, 1);
    _fecharBotao = componentes::botaoDeIcone(u"fechar"_s, idioma::t(u"Fechar"_s));
    _fecharBotao->setObjectName(u"fechar-revisao"_s);
    connect(_fecharBotao, &QToolButton::clicked, this, [this] {
        if (!_ocupado && _fechar) _fechar();
    });
    topo->addWidget(_fecharBotao, 0, Qt::AlignTop);
    coluna->addLayout(topo);

    if (_operacoes.aceitarTodos || _operacoes.desfazerTurno) {
        auto* linha = new QHBoxLayout;
        linha->setSpacing(tema::espaco::p);
        QPointer<DialogoDeRevisao> eu = this;
        if (_operacoes.aceitarTodos) {
            _aceitarTudo = botao(u"aceitar-tudo"_s, idioma::t(u"Aceitar tudo"_s), "preenchido");
            const auto op = _operacoes.aceitarTodos;
            connect(_aceitarTudo, &QPushButton::clicked, this, [eu, op] {
                if (eu) assincrono::soltar(eu->_agir(op), u"[revisão] aceitar tudo: "_s);
            });
            linha->addWidget(_aceitarTudo);
        }
        if (_operacoes.desfazerTurno) {
            _recusarTudo = botao(u"recusar-tudo"_s, idioma::t(u"Recusar tudo"_s));
            connect(_recusarTudo, &QPushButton::clicked, this, [eu] {
                if (eu) assincrono::soltar(eu->_rejeitarTudo(), u"[revisão] recusar tudo: "_s);
            });
            linha->addWidget(_recusarTudo);
        }
        _progresso = rotulo(idioma::t(u"Aplicando…"_s), c.naSuperficieVariante, tema::Papel::legenda);
        _progresso->setObjectName(u"progresso-da-revisao"_s);
        _progresso->hide();
        linha->addWidget(_progresso);
        linha->addStretch();
        coluna->addLayout(linha);
    }

    _abas = new QTabWidget;
    _abas->setObjectName(u"abas-da-revisao"_s);
    _abas->setDocumentMode(true);
    _abas->tabBar()->setUsesScrollButtons(true);
    _paginaDeArquivos = new QWidget;
    _abas->addTab(_paginaDeArquivos, idioma::t(u"Arquivos"_s) + u' ' + QString::number(_arquivos.size()));
    _abas->addTab(_atividade(), idioma::t(u"Atividade"_s));
    _abas->addTab(_resumo(), idioma::t(u"Resumo final"_s));
    coluna->addWidget(_abas, 1);
    _montarArquivos();
}

void DialogoDeRevisao::_montarArquivos() {
    delete _paginaDeArquivos->layout();
    for (QWidget* w : _paginaDeArquivos->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete w;
    _lista = nullptr;
    _escolha = nullptr;
    _campoDoFiltro = nullptr;
    const tema::Cores& c = tema::atual().cores();
    _lugarDaVista = new QWidget;
    auto* lugar = new QVBoxLayout(_lugarDaVista);
    lugar->setContentsMargins(0, 0, 0, 0);
    if (_estreito) {
        auto* col = new QVBoxLayout(_paginaDeArquivos);
        col->setContentsMargins(0, tema::espaco::p, 0, 0);
        col->addWidget(
            rotulo(idioma::t(u"Arquivo em revisão"_s), c.naSuperficieVariante, tema::Papel::legenda));
        _escolha = new QComboBox;
        _escolha->setObjectName(u"escolha-do-arquivo"_s);
        for (const ArquivoDoCheckpoint& a : _arquivos)
            _escolha->addItem(revisao_codigo::_base(a.caminho), a.caminho);
        _escolha->setCurrentIndex(std::max(0, _escolha->findData(_selecionado)));
        connect(_escolha, &QComboBox::activated, this, [this](int i) {
            if (_escolha) selecionar(_escolha->itemData(i).toString());
        });
        col->addWidget(_escolha);
        col->addWidget(_lugarDaVista, 1);
    } else {
        auto* linha = new QHBoxLayout(_paginaDeArquivos);
        linha->setContentsMargins(0, tema::espaco::p, 0, 0);
        linha->setSpacing(0);
        auto* esquerda = new QWidget;
        esquerda->setFixedWidth(290);
        auto* col = new QVBoxLayout(esquerda);
        col->setContentsMargins(0, 0, tema::espaco::p, 0);
        _campoDoFiltro = new QLineEdit(_filtro);
        _campoDoFiltro->setObjectName(u"filtro-de-arquivos"_s);
        _campoDoFiltro->setPlaceholderText(idioma::t(u"Filtrar arquivos"_s));
        _campoDoFiltro->setClearButtonEnabled(true);
        connect(_campoDoFiltro, &QLineEdit::textChanged, this, &DialogoDeRevisao::definirFiltro);
        col->addWidget(_campoDoFiltro);
        _lista = new QListWidget;
        _lista->setObjectName(u"lista-de-arquivos"_s);
        _lista->setFrameShape(QFrame::NoFrame);
        _lista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _lista->setStyleSheet(u"QListWidget { background: transparent; } QListWidget::item:selected { "
                              u"background: %1; border-radius: 8px; }"_s.arg(tema::css(c.foco)));
        connect(_lista, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            if (item) selecionar(item->data(Qt::UserRole).toString());
        });
        col->addWidget(_lista, 1);
        linha->addWidget(esquerda);
        auto* divisor = new QFrame;
        divisor->setFrameShape(QFrame::VLine);
        divisor->setStyleSheet(u"color: %1;"_s.arg(tema::css(c.divisor)));
        linha->addWidget(divisor);
        linha->addWidget(_lugarDaVista, 1);
        _atualizarLista();
    }
    _novaVista();
}

void DialogoDeRevisao::_atualizarLista() {
    if (!_lista) return;
    const tema::Cores& c = tema::atual().cores();
    _lista->clear();
    for (const ArquivoDoCheckpoint& a : _filtrados()) {
        auto* item = new QListWidgetItem(_lista);
        item->setData(Qt::UserRole, a.caminho);
        auto* w = new QWidget;
        w->setObjectName(u"linha-do-arquivo"_s);
        auto* l = new QHBoxLayout(w);
        l->setContentsMargins(tema::espaco::p, tema::espaco::xs, tema::espaco::p, tema::espaco::xs);
        l->setSpacing(tema::espaco::p);
        auto* icone = new QLabel;
        const QString tipo = revisao_codigo::_tipoDoArquivo(a);
        icone->setObjectName(u"icone-"_s + tipo);
        icone->setPixmap(
            recursos::iconeDaInterface(iconeDoTipo(tipo), c.naSuperficieVariante).pixmap(16, 16));
        l->addWidget(icone);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(0);
        auto* base = rotulo(revisao_codigo::_base(a.caminho), c.naSuperficie);
        base->setMinimumWidth(1);
        auto* pasta = rotulo(revisao_codigo::_pasta(a.caminho), c.naSuperficieVariante, tema::Papel::legenda);
        pasta->setMinimumWidth(1);
        // One line each, cut with an ellipsis, leaving room for the state badge.
        base->setText(base->fontMetrics().elidedText(base->text(), Qt::ElideRight, 140));
        pasta->setText(pasta->fontMetrics().elidedText(pasta->text(), Qt::ElideMiddle, 140));
        textos->addWidget(base);
        textos->addWidget(pasta);
        l->addLayout(textos, 1);
        l->addWidget(selo(estadoDaRevisao(a)));
        item->setSizeHint(QSize(0, std::max(52, w->sizeHint().height())));
        _lista->setItemWidget(item, w);
        if (a.caminho == _selecionado) item->setSelected(true);
    }
    _lista->setEnabled(!_ocupado);
}

void DialogoDeRevisao::_novaVista() {
    // The old view may hold the button whose click led here: it goes once the event is over.
    if (_vista) {
        _vista->hide();
        if (_lugarDaVista && _lugarDaVista->layout()) _lugarDaVista->layout()->removeWidget(_vista);
        _vista->deleteLater();
    }
    std::optional<ArquivoDoCheckpoint> arquivo;
    for (const ArquivoDoCheckpoint& a : _arquivos)
        if (a.caminho == _selecionado) arquivo = a;
    if (!arquivo) return;
    QPointer<DialogoDeRevisao> eu = this;
    auto individual = [eu](std::function<QCoro::Task<>()> acao, QPointer<ArquivoEmRevisao> quem) {
        if (eu) assincrono::soltar(eu->_individual(std::move(acao), quem), u"[revisão] ação: "_s);
    };
    _vista = new ArquivoEmRevisao(*arquivo, _operacoes, individual, _ocupado);
    _vista->setObjectName(u"arquivo-em-revisao|"_s + arquivo->caminho + u'|' + QString::number(_rodada));
    _lugarDaVista->layout()->addWidget(_vista);
    assincrono::soltar(_vista->carregar(), u"[revisão] carregar: "_s);
}

QList<ArquivoDoCheckpoint> DialogoDeRevisao::_filtrados() const {
    const QString f = _filtro.trimmed().toLower();
    if (f.isEmpty()) return _arquivos;
    QList<ArquivoDoCheckpoint> r;
    for (const ArquivoDoCheckpoint& a : _arquivos)
        if (a.caminho.toLower().contains(f)) r << a;
    return r;
}

void DialogoDeRevisao::definirFiltro(const QString& filtro) {
    _filtro = filtro;
    if (_campoDoFiltro && _campoDoFiltro->text() != filtro) _campoDoFiltro->setText(filtro);
    _atualizarLista();
}

void DialogoDeRevisao::selecionar(const QString& caminho) {
    if (_ocupado || caminho == _selecionado) return;
    _selecionado = caminho;
    _atualizarLista();
    if (_escolha) _escolha->setCurrentIndex(std::max(0, _escolha->findData(caminho)));
    _novaVista();
}

void DialogoDeRevisao::_definirOcupado(bool ocupado) {
    _ocupado = ocupado;
    if (_fecharBotao) _fecharBotao->setEnabled(!ocupado);
    if (_aceitarTudo) _aceitarTudo->setEnabled(!ocupado);
    if (_recusarTudo) _recusarTudo->setEnabled(!ocupado);
    if (_progresso) _progresso->setVisible(ocupado);
    if (_lista) _lista->setEnabled(!ocupado);
    if (_escolha) _escolha->setEnabled(!ocupado);
}

QCoro::Task<> DialogoDeRevisao::_agir(std::function<QCoro::Task<>()> acao) {
    if (_ocupado) co_return;
    QPointer<DialogoDeRevisao> eu = this;
    _definirOcupado(true);
    _novaVista();
    std::exception_ptr erro;
    try {
        auto tarefa = acao();
        co_await std::move(tarefa);
    } catch (...) {
        erro = std::current_exception();
    }
    if (!eu) co_return;
    if (erro) AvisoNoTopo::avisarNoTopo(this, mensagemDe(erro));
    _definirOcupado(false);
    ++_rodada;
    _novaVista();
}

QCoro::Task<> DialogoDeRevisao::_individual(std::function<QCoro::Task<>()> acao,
                                            QPointer<ArquivoEmRevisao> quem) {
    if (_ocupado) co_return;
    QPointer<DialogoDeRevisao> eu = this;
    _definirOcupado(true);
    std::exception_ptr erro;
    try {
        auto tarefa = acao();
        co_await std::move(tarefa);
    } catch (...) {
        erro = std::current_exception();
    }
    if (!eu) co_return;
    _definirOcupado(false);
    ++_rodada;
    _novaVista();
    // The new file view of that file shows what went wrong.
    Q_UNUSED(quem);
    if (erro && _vista) _vista->mostrarFalha(mensagemDe(erro));
}

QCoro::Task<> DialogoDeRevisao::_rejeitarTudo() {
    if (_ocupado || !_operacoes.desfazerTurno) co_return;
    QPointer<DialogoDeRevisao> eu = this;
    auto pergunta = perguntarRecusa()(this);
    const bool sim = co_await std::move(pergunta);
    if (!sim || !eu) co_return;
    auto desfazer = _agir(_operacoes.desfazerTurno);
    co_await std::move(desfazer);
}

void DialogoDeRevisao::keyPressEvent(QKeyEvent* evento) {
    if (evento->key() == Qt::Key_Escape) {
        evento->accept();
        if (!_ocupado && _fechar) _fechar();
        return;
    }
    QWidget::keyPressEvent(evento);
}

void DialogoDeRevisao::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    // Narrow is the window's width, as the dialog's own width follows from it.
    const bool estreito = window()->width() < 720;
    if (estreito != _estreito && _paginaDeArquivos) {
        _estreito = estreito;
        _montarArquivos();
    }
}

QWidget* DialogoDeRevisao::_atividade() {
    const tema::Cores& c = tema::atual().cores();
    auto* rolagem = new QScrollArea;
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    auto* corpo = new QWidget;
    auto* col = new QVBoxLayout(corpo);
    col->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
    col->setSpacing(tema::espaco::p);
    if (_acoes.isEmpty())
        col->addWidget(
            rotulo(idioma::t(u"Nenhuma ferramenta registrada nesta resposta."_s), c.naSuperficieVariante));
    for (const AcaoDaIa& a : _acoes) {
        const QString nome = a.rotulo().isEmpty() ? a.ferramenta() : a.rotulo();
        auto* l = rotulo((a.ok() ? u"✓ "_s : u"✕ "_s) + nome, a.ok() ? c.naSuperficie : c.erro);
        l->setObjectName(u"atividade"_s);
        col->addWidget(l);
        if (!a.detalhe().trimmed().isEmpty()) {
            auto* d = rotulo(a.detalhe(), c.naSuperficieVariante, tema::Papel::legenda);
            d->setWordWrap(true);
            col->addWidget(d);
        }
    }
    col->addStretch();
    rolagem->setWidget(corpo);
    return rolagem;
}

QWidget* DialogoDeRevisao::_resumo() {
    const tema::Cores& c = tema::atual().cores();
    auto* rolagem = new QScrollArea;
    rolagem->setObjectName(u"resumo-final"_s);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    auto* corpo = new QWidget;
    rolagem->setWidget(corpo);
    auto* col = new QVBoxLayout(corpo);
    col->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
    col->setSpacing(tema::espaco::p);
    int aceitos = 0, desfeitos = 0;
    for (const ArquivoDoCheckpoint& a : _arquivos) {
        if (estadoDaRevisao(a) == u"aceito") ++aceitos;
        if (estadoDaRevisao(a) == u"restaurado") ++desfeitos;
    }
    auto linha = [&](const QString& rotuloDaLinha, const QString& valor, const QString& id) {
        auto* l = new QHBoxLayout;
        auto* nome = rotulo(rotuloDaLinha, c.naSuperficieVariante);
        nome->setMinimumWidth(140);
        l->addWidget(nome, 0);
        auto* v = rotulo(valor, c.naSuperficie);
        v->setObjectName(id);
        v->setWordWrap(true);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->addWidget(v, 1);
        col->addLayout(l);
        return v;
    };
    linha(idioma::t(u"Arquivos"_s), QString::number(_arquivos.size()), u"resumo-arquivos"_s);
    linha(idioma::t(u"Aceitos"_s), QString::number(aceitos), u"resumo-aceitos"_s);
    linha(idioma::t(u"Desfeitos"_s), QString::number(desfeitos), u"resumo-desfeitos"_s);
    linha(idioma::t(u"Ferramentas"_s), QString::number(_acoes.size()), u"resumo-ferramentas"_s);
    QPointer<QLabel> pasta =
        _operacoes.pastaGit ? linha(idioma::t(u"Pasta"_s), u"…"_s, u"resumo-pasta"_s) : nullptr;
    QLabel* git = nullptr;
    if (_operacoes.contextoGit) {
        col->addWidget(rotulo(idioma::t(u"Estado do Git"_s), c.naSuperficieVariante));
        git = rotulo(u"…"_s, c.naSuperficie);
        git->setObjectName(u"resumo-git"_s);
        git->setFont(tema::atual().fonte(tema::Papel::monoespacado));
        git->setTextInteractionFlags(Qt::TextSelectableByMouse);
        col->addWidget(git);
    }
    if (_operacoes.pastaGit) {
        QStringList arquivos, pendentes, verificacoes;
        for (const ArquivoDoCheckpoint& a : _arquivos) {
            const QString estado = estadoDaRevisao(a);
            arquivos << u'`' + a.caminho + u"` — "_s + rotuloDoEstado(estado);
            if (estado == u"pendente" || estado == u"parcial") pendentes << u'`' + a.caminho + u'`';
        }
        for (const AcaoDaIa& a : _acoes)
            verificacoes << (a.ok() ? u"✓ "_s : u"✕ "_s) + (a.rotulo().isEmpty() ? a.ferramenta() : a.rotulo());
        auto* fluxo = new FluxoGitGuiado(_operacoes.pastaGit,
                                         fluxo_git_guiado::evidenciasDaRevisao(arquivos, pendentes, verificacoes));
        col->addSpacing(tema::espaco::p);
        col->addWidget(fluxo);
    }
    col->addStretch();
    const auto preencher = [](std::function<QCoro::Task<std::optional<QString>>()> op,
                              QPointer<QLabel> alvo) -> QCoro::Task<> {
        std::optional<QString> valor;
        try {
            auto tarefa = op();
            valor = co_await std::move(tarefa);
        } catch (...) {
        }
        if (alvo) alvo->setText(valor ? *valor : idioma::t(u"Indisponível"_s));
    };
    if (pasta) assincrono::soltar(preencher(_operacoes.pastaGit, pasta), u"[revisão] pasta: "_s);
    if (git)
        assincrono::soltar(preencher(_operacoes.contextoGit, QPointer<QLabel>(git)), u"[revisão] git: "_s);
    return rolagem;
}

// ---- Showing it

QCoro::Task<> revisao_codigo::mostrarRevisaoDeCodigo(QWidget* contexto, QList<ArquivoDoCheckpoint> arquivos,
                                                     QList<AcaoDaIa> acoes,
                                                     std::optional<ExecucaoDaTarefa> execucao,
                                                     OperacoesDaRevisao operacoes) {
    if (!contexto || arquivos.isEmpty()) co_return;
    QWidget* janela = contexto->window();
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = larguraDoDialogo(janela->width());
    opcoes.altura = std::max(420, janela->height() - 2 * tema::espaco::g);
    opcoes.dispensavel = false;
    auto construir = [arquivos, acoes, execucao, operacoes](largura::Painel& painel) -> QWidget* {
        QPointer<largura::Painel> p = &painel;
        return new DialogoDeRevisao(arquivos, acoes, execucao, operacoes, [p] {
            if (p) p->fechar(QVariant(true));
        });
    };
    auto painel = largura::abrirPainel(contexto, std::move(construir), opcoes);
    co_await std::move(painel);
}
