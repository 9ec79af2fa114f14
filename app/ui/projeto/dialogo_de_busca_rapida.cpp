#include "ui/projeto/dialogo_de_busca_rapida.h"

#include "core/base/assincrono.h"
#include "core/indice/inteligencia_projeto.h"
#include "core/nucleo/trabalho.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

#include <mutex>

namespace {

// A symbol's hit ("<kind> <name> · linha <n> — <path>") with "linha" in the person's
// language; the item keeps the index's own words, which choosing a hit reads.
QString textoNaTela(const ItemBuscaRapida& item) {
    const QString fim = QStringLiteral(" — ") + item.arquivo.caminho;
    if (item.texto == item.arquivo.caminho || !item.texto.endsWith(fim)) return item.texto;
    const QString marca = QStringLiteral(" · linha ");
    const qsizetype onde = item.texto.chopped(fim.size()).lastIndexOf(marca);
    if (onde < 0) return item.texto;
    return item.texto.left(onde) + u" · " + idioma::t(QStringLiteral("linha")) + u' ' +
           item.texto.mid(onde + marca.size());
}

// One hit: a document icon, the label on one line (elided) and the language beneath.
QWidget* linhaDoItem(const ItemBuscaRapida& item, QWidget* pai) {
    const tema::Cores& c = tema::atual().cores();
    // Made inside the list's viewport, where the row is shown: moved there afterwards, it and
    // its labels would be styled a second time.
    auto* linha = new QWidget(pai);
    auto* h = new QHBoxLayout(linha);
    // The list's own item padding (the theme's) surrounds the row.
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(tema::espaco::m);
    h->addWidget(componentes::iconeFixo(QStringLiteral("documento"), c.naSuperficieVariante, 18));
    auto* textos = new QVBoxLayout;
    textos->setSpacing(1);
    // Outside text (file names, symbols) stays plain text.
    auto* rotulo = componentes::textoSimples(QString(), tema::Papel::tituloDeLista, c.naSuperficie);
    rotulo->setObjectName(QStringLiteral("rotulo"));
    rotulo->setTextFormat(Qt::PlainText);
    const int larguraUtil = DialogoDeBuscaRapida::kLargura - 2 * tema::espaco::gg - 18 - 4 * tema::espaco::m;
    const QString texto = textoNaTela(item);
    const QString cabe = rotulo->fontMetrics().elidedText(texto, Qt::ElideRight, larguraUtil);
    rotulo->setText(cabe);
    // A label cut short shows the whole of it on hover.
    rotulo->setToolTip(cabe == texto ? QString() : componentes::dicaLiteral(texto));
    textos->addWidget(rotulo);
    if (!item.arquivo.linguagem.isEmpty()) {
        auto* lingua = componentes::textoSimples(item.arquivo.linguagem, tema::Papel::subtituloDeLista,
                                                 c.naSuperficieVariante);
        lingua->setTextFormat(Qt::PlainText);
        lingua->setObjectName(QStringLiteral("linguagem"));
        textos->addWidget(lingua);
    }
    h->addLayout(textos, 1);
    return linha;
}

} // namespace

// What the search derives from the map, made once on a worker by the first search that needs
// it; a search that starts while it is being made waits for it there.
struct DialogoDeBuscaRapida::Preparo {
    std::once_flag uma;
    std::shared_ptr<const PreparoDaBuscaRapida> feito;

    const PreparoDaBuscaRapida& de(const MapaDoProjeto& mapa) {
        std::call_once(uma, [&] { feito = BuscaRapidaProjeto::preparar(mapa); });
        return *feito;
    }
};

DialogoDeBuscaRapida::DialogoDeBuscaRapida(MapaDoProjeto mapa, QWidget* pai)
    : QDialog(pai), _mapa(std::make_shared<const MapaDoProjeto>(std::move(mapa))),
      _preparo(std::make_shared<Preparo>()) {
    setModal(true);
    setObjectName(QStringLiteral("buscaRapida"));
    setWindowTitle(idioma::t(QStringLiteral("Abrir rapidamente")));
    setFixedSize(kLargura, kAltura);
    const tema::Cores& c = tema::atual().cores();

    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::g, tema::espaco::gg, tema::espaco::g);
    coluna->setSpacing(tema::espaco::m);
    auto* titulo =
        componentes::rotulo(idioma::t(QStringLiteral("Abrir rapidamente")), "tituloDeDialogo", this);
    titulo->setObjectName(QStringLiteral("titulo"));
    coluna->addWidget(titulo);

    _campo = new QLineEdit(this);
    _campo->setObjectName(QStringLiteral("campo"));
    _campo->setPlaceholderText(idioma::t(QStringLiteral("Buscar arquivo ou símbolo")));
    _campo->addAction(recursos::iconeDaInterface(QStringLiteral("buscar"), c.naSuperficieVariante),
                      QLineEdit::LeadingPosition);
    // The style's own clear button is drawn dark on the dark theme's field; this one takes the
    // theme's colour and shows only while there is text.
    QAction* limpar =
        _campo->addAction(recursos::iconeDaInterface(QStringLiteral("fechar"), c.naSuperficieVariante),
                          QLineEdit::TrailingPosition);
    limpar->setObjectName(QStringLiteral("limpar"));
    limpar->setToolTip(idioma::t(QStringLiteral("Limpar")));
    limpar->setVisible(false);
    connect(limpar, &QAction::triggered, _campo, &QLineEdit::clear);
    connect(_campo, &QLineEdit::textChanged, limpar,
            [limpar](const QString& t) { limpar->setVisible(!t.isEmpty()); });
    coluna->addWidget(_campo);

    _lista = new QListWidget(this);
    _lista->setObjectName(QStringLiteral("itens"));
    _lista->setFrameShape(QFrame::NoFrame);
    _lista->setUniformItemSizes(true);
    coluna->addWidget(_lista, 1);

    _vazio = componentes::rotulo(idioma::t(QStringLiteral("Nenhum arquivo encontrado.")), "secundario", this);
    _vazio->setObjectName(QStringLiteral("vazio"));
    _vazio->setAlignment(Qt::AlignCenter);
    coluna->addWidget(_vazio, 1);

    _campo->installEventFilter(this);
    connect(_campo, &QLineEdit::textChanged, this, &DialogoDeBuscaRapida::_atualizar);
    connect(_campo, &QLineEdit::returnPressed, this, [this] {
        if (_buscando)
            _escolherAoChegar = true;
        else
            _escolher(_lista->currentRow());
    });
    connect(_lista, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { _escolher(_lista->row(item)); });
    connect(_lista, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { _escolher(_lista->row(item)); });
    _atualizar();
    _campo->setFocus();
}

DialogoDeBuscaRapida::~DialogoDeBuscaRapida() {
    if (_cancelamento) _cancelamento->cancelar();
}

void DialogoDeBuscaRapida::_atualizar() {
    const QString consulta = _campo->text();
    ++_geracao;
    if (_cancelamento) _cancelamento->cancelar();
    _cancelamento.reset();
    _escolherAoChegar = false;
    if (consulta.trimmed().isEmpty()) {
        // The first files in index order: nothing to score.
        _buscando = false;
        _mostrar(BuscaRapidaProjeto().buscar(*_mapa, consulta));
        return;
    }
    _buscando = true;
    assincrono::soltar(_buscar(consulta, _geracao), QStringLiteral("[projeto] busca rápida: "));
}

QCoro::Task<> DialogoDeBuscaRapida::_buscar(QString consulta, quint64 geracao) {
    QPointer<DialogoDeBuscaRapida> self(this);
    auto cancelamento = std::make_shared<nucleo::Cancelamento>();
    _cancelamento = cancelamento;
    QList<ItemBuscaRapida> itens;
    try {
        itens = co_await nucleo::executar(
            [mapa = _mapa, preparo = _preparo, consulta](nucleo::Andamento& andamento) {
                return BuscaRapidaProjeto().buscar(*mapa, preparo->de(*mapa), consulta,
                                                   [&andamento] { andamento.conferir(); });
            },
            {.dono = this, .cancelamento = cancelamento});
    } catch (const nucleo::TrabalhoCancelado&) {
        co_return;
    } catch (...) {
        // A search that failed is not waited for; the hits shown stay and the failure is logged.
        if (self && geracao == _geracao) {
            _buscando = false;
            _escolherAoChegar = false;
        }
        throw;
    }
    // A newer text was typed meanwhile: its own answer is on the way.
    if (!self || geracao != _geracao) co_return;
    _buscando = false;
    _cancelamento.reset();
    _mostrar(std::move(itens));
    if (_escolherAoChegar) {
        _escolherAoChegar = false;
        _escolher(_lista->currentRow());
    }
}

void DialogoDeBuscaRapida::_mostrar(QList<ItemBuscaRapida> itens) {
    _itens = std::move(itens);
    const quint64 exibicao = ++_exibicao;
    _lista->clear();
    // Every row is there at once (the scroll bar and the keys see them all); the widgets of the
    // rows in view are built now and the others a few at a time on the next turns, so the first
    // hits show without waiting for the last.
    // Every row as tall as one of two lines: the list gives all its rows one height (it takes
    // the last row's), and a row built later, or one of a single line last, would squeeze the
    // others.
    const QSize tamanho = _tamanhoDaLinha();
    for (qsizetype i = 0; i < _itens.size(); ++i)
        (new QListWidgetItem(_lista))->setSizeHint(tamanho);
    _montando = true;
    _montarLinhas(exibicao, 0);
    if (!_itens.isEmpty()) _lista->setCurrentRow(0);
    _lista->setVisible(!_itens.isEmpty());
    _vazio->setVisible(_itens.isEmpty());
}

void DialogoDeBuscaRapida::_montarLinhas(quint64 exibicao, int de) {
    // The rows of an answer no longer shown are not built.
    if (exibicao != _exibicao) return;
    const int ate = int(std::min<qsizetype>(_itens.size(), de + kLinhasPorVez));
    for (int i = de; i < ate; ++i) {
        QListWidgetItem* linha = _lista->item(i);
        _lista->setItemWidget(linha, linhaDoItem(_itens[i], _lista->viewport()));
    }
    _montando = ate < _itens.size();
    if (_montando)
        QMetaObject::invokeMethod(
            this, [this, exibicao, ate] { _montarLinhas(exibicao, ate); }, Qt::QueuedConnection);
}

QSize DialogoDeBuscaRapida::_tamanhoDaLinha() {
    if (_tamanho.isEmpty()) {
        // A row with both lines, polished so each is in its own font, and the list's padding.
        ItemBuscaRapida amostra;
        amostra.texto = QStringLiteral("Ag");
        amostra.arquivo.linguagem = QStringLiteral("Ag");
        QWidget* visual = linhaDoItem(amostra, _lista->viewport());
        visual->ensurePolished();
        for (QWidget* filho : visual->findChildren<QWidget*>())
            filho->ensurePolished();
        _tamanho = QSize(0, visual->sizeHint().height() + 2 * tema::espaco::p);
        delete visual;
    }
    return _tamanho;
}

bool DialogoDeBuscaRapida::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == _campo && evento->type() == QEvent::KeyPress) {
        auto* tecla = static_cast<QKeyEvent*>(evento);
        switch (tecla->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            QCoreApplication::sendEvent(_lista, tecla);
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

void DialogoDeBuscaRapida::_escolher(int linha) {
    if (linha < 0 || linha >= _itens.size()) return;
    const ItemBuscaRapida& item = _itens[linha];
    _escolhido = item.arquivo;
    // A symbol's hit reads "<entry> — <path>", the entry ending in " · linha <n>".
    const QString fim = QStringLiteral(" — ") + item.arquivo.caminho;
    if (item.texto != item.arquivo.caminho && item.texto.endsWith(fim)) {
        const QString entrada = item.texto.chopped(fim.size());
        const QString marca = QStringLiteral(" · linha ");
        const qsizetype onde = entrada.lastIndexOf(marca);
        bool ok = false;
        const int n = onde < 0 ? 0 : entrada.mid(onde + marca.size()).toInt(&ok);
        if (ok && n > 0) _simbolo = Simbolo{n, inteligencia_projeto::nomeDoSimbolo(entrada)};
    }
    accept();
}
