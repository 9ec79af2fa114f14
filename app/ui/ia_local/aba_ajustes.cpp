// The local AI page's "Ajustes" tab: the cloud as a reserve when this computer cannot answer,
// counting local use in the account's statistics, the context size, the models folder and the
// engine log viewer.

#include "core/base/assincrono.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/nucleo/trabalho.h"
#include "core/texto/idioma.h"
#include "ia_local/ia_local.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/ia_local/blocos_ia_local.h"
#include "ui/ia_local/ia_local_page.h"
#include "ui/ia_local/interruptor_contar_uso.h"

#include <QClipboard>
#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
namespace bl = blocos_ia_local;

namespace {

// The log viewer shows this many of the last lines.
constexpr int kLinhasDoRegistro = 200;
// At most this much of the log's end is read: 200 lines of an engine's log fit well within it.
constexpr qint64 kFimDoRegistro = 1'048'576;

// The last lines of "motor.log" in the work folder, read through the fence from the file's
// end (a partial first line dropped); empty when there is no such file.
QStringList fimDoRegistro(const QString& pasta) {
    // A missing log ends here with an empty list, before anything is opened.
    const nucleo::Cerca cerca(pasta);
    if (!cerca.existe(u"motor.log"_s)) return {};
    const nucleo::Descritor fd = cerca.abrirParaLer(u"motor.log"_s);
    // The size is asked of the open descriptor and not of the path, so it belongs to the very file
    // that is read below.
    struct stat st{};
    if (::fstat(fd.fd(), &st) != 0) return {};
    // The start of the last 1,048,576 bytes: a log of 3,000,000 bytes is read from 1,951,424,
    // while one of 500 bytes gives a negative difference and is read whole from 0.
    const qint64 inicio = qMax<qint64>(0, qint64(st.st_size) - kFimDoRegistro);
    if (::lseek(fd.fd(), off_t(inicio), SEEK_SET) < 0) return {};
    // The file may grow while it is read: what passes the ceiling is left for the next look.
    QByteArray bytes;
    try {
        // The ceiling is 65,536 bytes above the window, so lines the engine appends between the
        // size check and the end of the read still fit.
        bytes = nucleo::lerDescritor(fd.fd(), kFimDoRegistro + 65'536, pasta + u"/motor.log"_s);
    } catch (const nucleo::LeituraExcedida&) {
        return {};
    }
    QStringList linhas = QString::fromUtf8(bytes).split(u'\n');
    // A start past zero most likely falls inside a line, perhaps inside a UTF-8 sequence, and the
    // damage stays within the first element. A read from 0 has a whole first line and keeps it.
    if (inicio > 0 && !linhas.isEmpty()) linhas.removeFirst();
    // The newline that ends a log leaves an empty element after the split. It goes before the
    // count, so that it does not take one of the 200 places; blank lines further up stay.
    while (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    // With 230 lines left, the first 30 are dropped and the newest 200 stay in order.
    if (linhas.size() > kLinhasDoRegistro) linhas = linhas.mid(linhas.size() - kLinhasDoRegistro);
    return linhas;
}

// A failure to open the folder counts as no log. verRegistro calls this outside its try block, so
// an exception let through here would end that coroutine before its dialog opens.
bool temRegistro(const QString& pasta) {
    try {
        return nucleo::Cerca(pasta).existe(u"motor.log"_s);
    } catch (const std::exception&) {
        return false;
    }
}

// Gives the chosen folder, or nothing when the picker is dismissed. The window is held weakly
// because it can close while the picker is up.
QCoro::Task<std::optional<QString>> escolherComODialogo(QPointer<QWidget> janela, QString inicio) {
    // Not the blocking static call: the page keeps its event loop while the picker is open.
    QPointer<QFileDialog> d = new QFileDialog(janela, idioma::t(u"Pasta de modelos"_s), inicio);
    d->setObjectName(u"ia-local-escolher-pasta"_s);
    d->setFileMode(QFileDialog::Directory);
    d->setOption(QFileDialog::ShowDirsOnly);
    d->setLabelText(QFileDialog::Accept, idioma::t(u"Usar esta pasta"_s));
    d->open();
    const int resposta = co_await qCoro(d.data(), &QDialog::finished);
    std::optional<QString> r;
    // The picker is a child of the window and can be destroyed with it during the wait, so it is
    // read and released only while it still exists.
    if (d) {
        if (resposta == QDialog::Accepted && !d->selectedFiles().isEmpty()) r = d->selectedFiles().first();
        d->deleteLater();
    }
    co_return r;
}

// Adding the switch to the row's layout makes the row its parent, so both are destroyed together.
// The texts take the spare width and wrap, and the switch keeps its own size at the right.
QWidget* linhaComInterruptor(Interruptor* chave, const QString& titulo, const QString& subtitulo) {
    const tema::Cores& c = tema::atual().cores();
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(12);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    QLabel* t = bl::rotulo(titulo, tema::Papel::corpo, c.naSuperficie, true);
    t->setWordWrap(true);
    textos->addWidget(t);
    QLabel* s = bl::rotulo(subtitulo, tema::Papel::legenda, c.naSuperficieVariante);
    s->setWordWrap(true);
    textos->addWidget(s);
    l->addLayout(textos, 1);
    l->addWidget(chave, 0, Qt::AlignVCenter);
    return w;
}

} // namespace

// Builds new widgets from the present configuration at each call. The controls write to the
// service or start a coroutine of the page; a change they must show, such as the held folder
// button, arrives through a redraw that runs this again.
QList<QWidget*> IaLocalPage::_abaAjustes() {
    const tema::Cores& c = tema::atual().cores();
    IaLocal* ia = &_ia;
    QPointer<IaLocalPage> eu(this);

    auto* nuvem = new Interruptor;
    nuvem->setObjectName(u"ia-local-nuvem"_s);
    nuvem->setChecked(_ia.config.nuvemQuandoNaoAguentar);
    nuvem->setAccessibleName(idioma::t(u"Usar a nuvem quando o PC não aguentar"_s));
    // The clicked signal comes from the person's press and not from setChecked, so drawing the tab
    // does not save the configuration again.
    connect(nuvem, &QAbstractButton::clicked, this, [ia](bool ligado) {
        ia->config.nuvemQuandoNaoAguentar = ligado;
        // The value is already changed in memory; the save runs on its own and the switch does not
        // wait for it.
        assincrono::soltar(ia->salvar(), u"[ia-local] salvar: "_s);
    });
    QWidget* cartaoNuvem = bl::cartao(
        u"nuvem"_s, idioma::t(u"Nuvem de reserva"_s), std::nullopt, nullptr,
        {linhaComInterruptor(
            nuvem, idioma::t(u"Usar a nuvem quando o PC não aguentar"_s),
            idioma::t(
                u"Se o motor local cair ou não conseguir carregar, a mensagem vai pelo Lumora na nuvem."_s))},
        u"ia-local-nuvem-de-reserva"_s);
    QWidget* estatisticas = bl::cartao(u"grafico"_s, idioma::t(u"Estatísticas"_s), std::nullopt, nullptr,
                                       {new InterruptorContarUsoIaLocal}, u"ia-local-estatisticas"_s);

    QWidget* contexto = bl::cartao(
        u"documento"_s, idioma::t(u"Contexto"_s),
        idioma::t(u"Quanto da conversa o modelo enxerga de uma vez. Mais contexto usa mais memória."_s),
        nullptr, {_seletorDeContexto()}, u"ia-local-contexto-cartao"_s);

    auto* pasta = new QWidget;
    auto* lp = new QHBoxLayout(pasta);
    lp->setContentsMargins(0, 0, 0, 0);
    lp->setSpacing(10);
    QLabel* caminho = bl::rotulo(_ia.pastaDeModelos(), tema::Papel::corpo, c.naSuperficie);
    caminho->setObjectName(u"ia-local-pasta"_s);
    caminho->setWordWrap(true);
    caminho->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Room for two lines of the path: with a line spacing of 18 pixels the label is at most 40
    // high.
    caminho->setMaximumHeight(caminho->fontMetrics().lineSpacing() * 2 + 4);
    // The path's length must not set the card's width, so the label takes what the row gives it
    // and wraps there.
    caminho->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lp->addWidget(caminho, 1);
    QPushButton* trocar = componentes::botao(idioma::t(u"Trocar pasta"_s));
    trocar->setObjectName(u"ia-local-trocar-pasta"_s);
    trocar->setProperty("papel", "contorno");
    // trocarPasta asks for a redraw when it raises this flag and again when it lowers it, which is
    // how the button is held and then released.
    trocar->setEnabled(!_trocandoPasta);
    connect(trocar, &QPushButton::clicked, this, [eu] {
        if (eu) assincrono::soltar(eu->trocarPasta(), u"[ia-local] pasta: "_s);
    });
    lp->addWidget(trocar, 0, Qt::AlignVCenter);
    QWidget* cartaoPasta = bl::cartao(u"pasta"_s, idioma::t(u"Pasta de modelos"_s), std::nullopt, nullptr,
                                      {pasta}, u"ia-local-pasta-de-modelos"_s);

    QPushButton* abrir = componentes::botao(idioma::t(u"Abrir o registro"_s));
    abrir->setObjectName(u"ia-local-abrir-registro"_s);
    abrir->setProperty("papel", "contorno");
    abrir->setIcon(recursos::iconeDaInterface(u"abrirFora"_s, c.primaria));
    connect(abrir, &QPushButton::clicked, this, [eu] {
        if (eu) assincrono::soltar(eu->verRegistro(), u"[ia-local] registro: "_s);
    });
    auto* linhaAbrir = new QWidget;
    auto* la = new QHBoxLayout(linhaAbrir);
    la->setContentsMargins(0, 0, 0, 0);
    la->addWidget(abrir);
    la->addStretch(1);
    QWidget* registro = bl::cartao(u"artigo"_s, idioma::t(u"Registro do motor"_s),
                                   idioma::t(u"As últimas linhas do motor, para entender um erro."_s),
                                   nullptr, {linhaAbrir}, u"ia-local-registro-cartao"_s);

    return {new GradeLocal({cartaoNuvem, estatisticas}, _larguraDoMiolo()), contexto,
            new GradeLocal({cartaoPasta, registro}, _larguraDoMiolo())};
}

// Asks for a folder, stores it, then saves and measures again. The page may be destroyed at each
// wait, so the weak pointer is tested before its members are touched again.
QCoro::Task<> IaLocalPage::trocarPasta() {
    // The button stays enabled until the redraw has run; a second press in that interval ends here
    // instead of opening another picker.
    if (_trocandoPasta) co_return;
    QPointer<IaLocalPage> eu(this);
    // The service is reached through this reference after the waits, without going through a
    // member of the page.
    IaLocal& ia = _ia;
    _trocandoPasta = true;
    _pedirRedesenho();
    // A function set in escolherPasta takes the dialog's place; it gets the present folder as the
    // starting point, as the dialog does.
    const auto escolher = escolherPasta ? escolherPasta
                                        : std::function<QCoro::Task<std::optional<QString>>(QString)>(
                                              [janela = QPointer<QWidget>(window())](QString inicio) {
                                                  return escolherComODialogo(janela, std::move(inicio));
                                              });
    std::optional<QString> escolhida;
    try {
        escolhida = co_await escolher(ia.pastaDeModelos());
    } catch (const std::exception& e) {
        // A picker that fails leaves the choice empty, which then counts as a cancel: the folder
        // stays and the flag is still lowered below.
        qDebug().noquote() << u"[ia-local] pasta: "_s + QString::fromUtf8(e.what());
    }
    if (!eu) co_return;
    if (escolhida && !escolhida->trimmed().isEmpty()) {
        // The folder as it really is: the removal fence compares paths without links.
        const QString real = nucleo::caminhoReal(*escolhida);
        // When the real path cannot be found, the text is at least tidied:
        // "/dados/modelos/../gguf/" becomes "/dados/gguf".
        ia.config.pastaDeModelos = real.isEmpty() ? QDir::cleanPath(*escolhida) : real;
        try {
            // The order matters: the list of models is read from the folder just set, and an
            // exception in one step skips those after it.
            co_await ia.salvar();
            co_await ia.atualizarModelosNoPc();
            // The free-disk figure is measured again on the new folder's volume.
            co_await ia.analisar();
        } catch (const std::exception& e) {
            // The folder stays changed and saved; the tabs show what the service holds.
            qDebug().noquote() << u"[ia-local] pasta: "_s + QString::fromUtf8(e.what());
        }
    }
    if (!eu) co_return;
    _trocandoPasta = false;
    _pedirRedesenho();
}

// Shows the lines the engine holds in memory and turns to the file when there are none. The log
// path and work folder are copied first, so nothing is read from the page after the wait.
QCoro::Task<> IaLocalPage::verRegistro() {
    QPointer<IaLocalPage> eu(this);
    const std::optional<QString> arquivo = _ia.motor.arquivoDeLog();
    const std::optional<QString> pasta = _ia.motor.pastaDeTrabalho;
    QString texto = _ia.motor.ultimasLinhasDoLog().join(u'\n');
    if (texto.isEmpty() && pasta && temRegistro(*pasta)) {
        try {
            // The job carries its own copy of the path, and the page stays responsive while up to
            // a megabyte is read and split.
            texto = (co_await nucleo::executar([p = *pasta](nucleo::Andamento&) {
                        return fimDoRegistro(p);
                    })).join(u'\n');
        } catch (const std::exception& e) {
            qDebug().noquote() << u"[ia-local] registro: "_s + QString::fromUtf8(e.what());
        }
    }
    // The person may have left the page during the read; a dialog should not then appear over
    // another screen.
    if (!eu || !eu->isVisible()) co_return;
    auto* d = new QDialog(eu);
    // The dialog is shown without being awaited, so this coroutine ends first and closing the
    // dialog is what frees it.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(u"ia-local-registro-dialogo"_s);
    d->setWindowTitle(idioma::t(u"Registro do motor"_s));
    d->resize(720, 420);
    auto* col = new QVBoxLayout(d);
    auto* linhas = new QPlainTextEdit(d);
    linhas->setObjectName(u"linhas"_s);
    linhas->setReadOnly(true);
    QFont fonte = tema::atual().fonte(tema::Papel::monoespacado);
    fonte.setPointSizeF(11.5);
    linhas->setFont(fonte);
    linhas->setPlainText(texto.isEmpty() ? idioma::t(u"O motor ainda não foi ligado."_s) : texto);
    col->addWidget(linhas);
    auto* botoes = new QHBoxLayout;
    // Without a log path there is nothing to copy, and the button is left out.
    if (arquivo) {
        QPushButton* copiar = componentes::botao(idioma::t(u"Copiar caminho do arquivo"_s));
        copiar->setObjectName(u"ia-local-copiar-caminho"_s);
        const QString caminho = *arquivo;
        connect(copiar, &QPushButton::clicked, d,
                [caminho] { QGuiApplication::clipboard()->setText(caminho); });
        botoes->addWidget(copiar);
    }
    botoes->addStretch(1);
    QPushButton* fechar = componentes::botao(idioma::t(u"Fechar"_s));
    fechar->setObjectName(u"ia-local-fechar-registro"_s);
    connect(fechar, &QPushButton::clicked, d, &QDialog::close);
    botoes->addWidget(fechar);
    col->addLayout(botoes);
    d->show();
}
