// The local AI page's catalogue tab driven through the page: the recommended highlight, the
// family groups, each card's action in every state of its download, the filter bar and its
// empty states, the loading skeleton, and the Hugging Face search and repository popover
// against the loopback stand-in (a listing too long, one without a licence, a 404, a
// malformed answer, a repository whose row was rebuilt away).

#include "apoio/hf_simulado.h"
#include "core/base/assincrono.h"
#include "ui/ia_local/catalogo_cartoes.h"
#include "ui/ia_local/dialogo_de_licenca.h"
#include "ui/ia_local/folha_do_repositorio.h"
#include "ui/ia_local/pagina_ia_local_fixture.h"
#include "ui/ia_local/vagas_no_lugar.h"

#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>

namespace {

// Fixes the computer and a five-entry catalogue before a page exists, so the fit, the order and
// the groups come out the same on any machine. A test changes ia first, opens the tab, and then
// reads the widgets back by object name. When ia is changed behind an open page, the test asks for
// a redraw or emits mudou, and then looks the widgets up again, because a redraw replaces rows and
// pointers taken before it may be gone.
class CatalogoDaIaLocal : public PaginaIaLocal {
protected:
    void SetUp() override {
        // The base set-up goes first, because the lines below write through ia, which this class
        // does not create.
        PaginaIaLocal::SetUp();
        PerfilDoComputador p;
        p.sistema = u"linux"_s;
        // 32 GB of memory and a 24 GB card add up to 56 GB. The 8 GiB entry fits the card alone,
        // while the 100 GiB one exceeds both together.
        p.ramTotal = 32 * GiB;
        p.ramLivre = 32 * GiB;
        GpuDetectada g;
        g.nome = u"Placa de Teste"_s;
        g.fabricante = FabricanteGpu::nvidia;
        g.vram = 24 * GiB;
        g.vramLivre = 24 * GiB;
        p.gpus = {g};
        ia->perfil = p;
        // Three cases for the family table: an organisation with the family's own name (qwen), one
        // with another name (gemma), and a family no entry uses (semuso), which must show up
        // neither as a group nor in the family menu.
        ia->familias = {{u"qwen"_s, u"Qwen"_s, QString(), 0xFF7C3AEDu},
                        {u"gemma"_s, u"Google"_s, QString(), std::nullopt},
                        {u"semuso"_s, u"Ninguém"_s, QString(), std::nullopt}};
        // Tests address these by index, so the order is part of the fixture: 0 is qwen-4b, 1
        // qwen-14b, 2 gemma-27b, 3 solto, 4 mistral-7b. The last two cover an entry with no family
        // and one whose family is missing from the table above.
        ia->catalogo = {entrada(u"qwen-4b"_s, u"Qwen3-4B-Q4_K_M.gguf"_s, 2 * GiB, u"qwen"_s),
                        entrada(u"qwen-14b"_s, u"Qwen3-14B-Q4_K_M.gguf"_s, 8 * GiB, u"qwen"_s),
                        entrada(u"gemma-27b"_s, u"gemma-27b-Q4_K_M.gguf"_s, 100 * GiB, u"gemma"_s),
                        entrada(u"solto"_s, u"solto-1b-Q4_K_M.gguf"_s, GiB / 2, QString()),
                        entrada(u"mistral-7b"_s, u"mistral-7b-Q4_K_M.gguf"_s, 4 * GiB, u"mistral"_s)};
        // Five tags, more than a card shows, and a download count large enough to be shortened on
        // the card.
        ia->catalogo[0].tags = {u"leve"_s, u"codigo"_s, u"chat"_s, u"raciocinio"_s, u"visao"_s};
        ia->catalogo[0].downloads = 1'234'567;
        ia->catalogo[0].curtidas = 800;
    }
    // Builds an entry of a single file. The name carries markup, so a label that rendered it would
    // differ from one showing it as it is, and the checksum is 64 characters long, the length of a
    // SHA-256 in hexadecimal.
    static ModeloParaBaixar entrada(const QString& id, const QString& arquivo, qint64 tamanho,
                                    const QString& familia) {
        ModeloParaBaixar m;
        m.id = id;
        m.nome = id + u" <b>x</b>"_s;
        m.repo = u"org/"_s + id;
        m.familia = familia;
        m.licenca = u"apache-2.0"_s;
        m.arquivos = {{arquivo, tamanho, QString(64, u'a')}};
        return m;
    }
    // Null while the page has no catalogue tab content. noCatalogo passes that on as null, but
    // naGrade and verCartao use the result directly, so they need the tab to be open.
    QScrollArea* conteudo() const { return pagina->findChild<QScrollArea*>(u"ia-local-conteudo-catalogo"_s); }
    // Searches inside the catalogue's own scroll area, because other tabs draw widgets of the same
    // name, such as the downloads card. The result is null both when the name is missing and when
    // the widget is of another type.
    template <typename T = QWidget> T* noCatalogo(const QString& chave) const {
        return conteudo() ? conteudo()->findChild<T*>(chave) : nullptr;
    }
    // The grid's items in the order a person reads them: row by row, left to right.
    QList<QWidget*> naGrade(const QString& prefixo) const {
        // Takes direct children of the grid alone, so something nested in a slot is not counted as
        // an item. isVisibleTo asks about visibility relative to the grid, which leaves out hidden
        // slots without depending on what the window shows.
        auto* grade = conteudo()->findChild<GradeDoCatalogoIaLocal*>();
        QList<QWidget*> r;
        if (!grade) return r;
        for (QWidget* w : grade->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->objectName().startsWith(prefixo) && w->isVisibleTo(grade)) r << w;
        // findChildren follows the order of the child list, not the place on screen. Comparing (y,
        // x) pairs puts an item at y 0, x 300 before one at y 226, x 0.
        std::sort(r.begin(), r.end(), [](QWidget* a, QWidget* b) {
            return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
        });
        return r;
    }
    // Scrolls the entry's card into view: cards are made only there.
    void verCartao(const QString& id) const {
        QWidget* vaga = noCatalogo(u"ia-local-vaga-"_s + id);
        // A fatal assertion returns from this helper alone: the test that called it carries on and
        // has to check the card for itself.
        ASSERT_NE(vaga, nullptr) << id.toStdString();
        conteudo()->ensureWidgetVisible(vaga, 0, 0);
        // Lets the scroll take effect and the card be made before the caller looks for it.
        QCoreApplication::processEvents();
    }
    QStringList cartoes() const {
        QStringList r;
        // The cast rests on the name prefix: a widget in the grid named this way has to be a
        // VagaDaIaLocal.
        for (QWidget* w : naGrade(u"ia-local-vaga-"_s))
            r << static_cast<VagaDaIaLocal*>(w)->chave();
        return r;
    }
    QStringList grupos() const {
        QStringList r;
        // The prefix "ia-local-familia-" is 17 characters long, so mid(17) leaves the family key,
        // as in "qwen". Renaming the prefix means changing the number too.
        for (QWidget* w : naGrade(u"ia-local-familia-"_s))
            r << w->objectName().mid(17);
        return r;
    }
};

} // namespace

// Runs in two stages on one page: first the catalogue with no downloads, then the same cards after
// download records and a file on disk are put in place. The second stage depends on the catalogue
// indexes set up by the fixture.
TEST_F(CatalogoDaIaLocal, TheHighlightTheGroupsAndEachCardsAction) {
    abrir(AbaDaIaLocal::catalogo);
    ASSERT_EQ(pagina->abaAtual(), AbaDaIaLocal::catalogo);
    ASSERT_NE(conteudo(), nullptr);
    // 32 GB and a 24 GB card: the 4B, the 14B, the 1B and the 7B run smoothly, the 27B of 100 GB does not
    // fit.
    ASSERT_EQ(pagina->seloDe(ia->catalogo[1]), Selo::liso);
    ASSERT_EQ(pagina->seloDe(ia->catalogo[2]), Selo::naoCabe);
    QWidget* destaque = noCatalogo(u"ia-local-recomendado"_s);
    ASSERT_NE(destaque, nullptr);
    // Four entries run smoothly, of 2, 8, 0.5 and 4 GiB, and the highlight goes to the 8 GiB one.
    EXPECT_EQ(destaque->findChild<QLabel*>(u"nome"_s)->text(), u"qwen-14b <b>x</b>"_s);
    // text() returns the raw string whether or not the label renders markup, so the format needs
    // its own check.
    EXPECT_EQ(destaque->findChild<QLabel*>(u"nome"_s)->textFormat(), Qt::PlainText);
    EXPECT_NE(destaque->findChild<QPushButton*>(u"ia-local-baixar-qwen-14b"_s), nullptr);
    EXPECT_EQ(destaque->findChild<QPushButton*>(u"ia-local-baixar-qwen-14b"_s)->text(), u"Baixar · 8.0 GB"_s);
    // The highlighted entry is listed in its group too; groups follow their best entry.
    EXPECT_EQ(grupos(), (QStringList{u"qwen"_s, u"mistral"_s, u"outros"_s, u"gemma"_s}));
    // Inside qwen the 8 GiB entry precedes the 2 GiB one. The groups then run 8, 4 and 0.5 GiB by
    // their best entry, and gemma comes last in spite of its 100 GiB because it does not fit.
    EXPECT_EQ(cartoes(),
              (QStringList{u"qwen-14b"_s, u"qwen-4b"_s, u"mistral-7b"_s, u"solto"_s, u"gemma-27b"_s}));
    EXPECT_EQ(noCatalogo(u"ia-local-familia-gemma"_s)->findChild<QLabel*>(u"org"_s)->text(), u"por Google"_s);
    EXPECT_EQ(noCatalogo(u"ia-local-familia-qwen"_s)->findChild<QLabel*>(u"org"_s), nullptr)
        << "\"Qwen\" by \"Qwen\" says no \"por\"";
    // An entry with an empty family falls into the "outros" group, while mistral, which the family
    // table does not know either, keeps a group of its own.
    EXPECT_EQ(noCatalogo(u"ia-local-familia-outros"_s)->findChild<QLabel*>(u"titulo"_s)->text(), u"Outros"_s);
    EXPECT_EQ(noCatalogo(u"ia-local-familia-qwen"_s)->findChild<QLabel*>(u"contagem"_s)->text(), u"2"_s);

    // Cards: three known tags of the five, the numbers line, a disabled download where it does
    // not fit.
    QWidget* card = noCatalogo(u"ia-local-card-qwen-4b"_s);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->height(), 226);
    EXPECT_EQ(card->findChild<QWidget*>(u"marcas"_s)->findChildren<QWidget*>(u"ia-local-marca"_s).size(), 3);
    QStringList numeros;
    // The labels come back in the order of the child list, which is why downloads are expected
    // before likes.
    for (QLabel* l : card->findChild<QWidget*>(u"ia-local-numeros"_s)->findChildren<QLabel*>(u"item"_s))
        numeros << l->text();
    // 1,234,567 is shortened to one decimal of a million with a decimal comma, while 800 is
    // printed whole.
    EXPECT_EQ(numeros, (QStringList{u"1,2 mi"_s, u"800"_s}));
    // The tooltip keeps the exact count that the card rounds.
    EXPECT_EQ(card->findChild<QWidget*>(u"ia-local-numeros"_s)->toolTip(),
              u"1234567 downloads no último mês\n800 curtidas no Hugging Face"_s);
    EXPECT_TRUE(noCatalogo<QPushButton>(u"ia-local-baixar-qwen-4b"_s)->isEnabled());
    EXPECT_FALSE(noCatalogo<QPushButton>(u"ia-local-baixar-gemma-27b"_s)->isEnabled());
    capturar(u"catalogo"_s);

    // A queued download, a paused one, and one already on this computer (a record left over).
    auto fila = std::make_shared<Download>();
    // The records are filled in by hand and never started, so these states hold still while the
    // cards are read and nothing goes over the network.
    fila->modelo = ia->catalogo[0];
    fila->estado = EstadoDoDownload::naFila;
    auto pausado = std::make_shared<Download>();
    pausado->modelo = ia->catalogo[2];
    pausado->estado = EstadoDoDownload::pausado;
    pausado->baixados = 10 * GiB;
    auto sobra = std::make_shared<Download>();
    // The record is paused while its file is about to appear on disk, so two states compete for
    // one card.
    sobra->modelo = ia->catalogo[4];
    sobra->estado = EstadoDoDownload::pausado;
    ia->baixador().downloads = {fila, pausado, sobra};
    // Carries the file name of the mistral entry but is made with a size of 1000 against the
    // entry's 4 GiB: the card counts as downloaded without the sizes agreeing.
    arquivo(u"mistral-7b-Q4_K_M.gguf"_s, 1000);
    // The scan has to finish before the redraw, since it is what makes the new file known to ia.
    apoio::aguardar(ia->atualizarModelosNoPc());
    // Assigning the list announces nothing by itself, so the redraw is asked for here. The
    // pointers taken above are not used after it.
    pagina->redesenhar();
    QWidget* progresso = noCatalogo(u"ia-local-progresso-qwen-4b"_s);
    ASSERT_NE(progresso, nullptr);
    // A queued download has no progress to measure yet, hence a bar without a value.
    EXPECT_NE(progresso->findChild<QProgressBar*>(u"indeterminada"_s), nullptr);
    EXPECT_EQ(progresso->findChild<QLabel*>(u"status"_s)->text(), u"Na fila"_s);
    EXPECT_NE(noCatalogo(u"ia-local-card-pausar-qwen-4b"_s), nullptr);
    // The gemma group is the last one, so its card has to be scrolled to before its parts can be
    // found.
    verCartao(u"gemma-27b"_s);
    EXPECT_EQ(noCatalogo(u"ia-local-progresso-gemma-27b"_s)->findChild<QLabel*>(u"status"_s)->text(),
              u"Pausado"_s);
    auto* continuar = noCatalogo<QToolButton>(u"ia-local-card-continuar-gemma-27b"_s);
    ASSERT_NE(continuar, nullptr) << "a paused download of a model that does not fit can still go on";
    EXPECT_NE(noCatalogo(u"ia-local-no-pc-mistral-7b"_s), nullptr);
    EXPECT_EQ(noCatalogo(u"ia-local-progresso-mistral-7b"_s), nullptr) << "on this PC wins";
    EXPECT_NE(noCatalogo(u"ia-local-downloads"_s), nullptr) << "the downloads card heads the tab";
    noCatalogo<QToolButton>(u"ia-local-card-pausar-qwen-4b"_s)->click();
    // Checked with no turn of the event loop in between: the click changes the state at once.
    EXPECT_EQ(fila->estado, EstadoDoDownload::pausado);
    capturar(u"catalogo_downloads"_s);
    // Drops the hand-made records, so no unfinished download is left in the list when the fixture
    // is torn down.
    ia->baixador().downloads.clear();
}

// The filter builds up from step to step: the use first, then a family, then a size and an order,
// and then the reset. Moving a step changes what the later ones start from.
TEST_F(CatalogoDaIaLocal, TheFilterBarNarrowsTheListAndTheEmptyStatesLeadBack) {
    // The menu check below needs a family that ia->familias does not hold.
    ia->catalogo[4].familia = u"mistral"_s;
    abrir(AbaDaIaLocal::catalogo);
    // "Rodam liso aqui": the 27B leaves; the highlight stays only with the default filter.
    noCatalogo<QPushButton>(u"ia-local-filtro-cabem"_s)->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(pagina->filtro().uso, vitrine::UsoNoCatalogo::cabem);
    EXPECT_FALSE(cartoes().contains(u"gemma-27b"_s));
    EXPECT_EQ(noCatalogo(u"ia-local-recomendado"_s), nullptr);
    EXPECT_TRUE(noCatalogo<QPushButton>(u"ia-local-filtro-cabem"_s)->isChecked());
    EXPECT_FALSE(noCatalogo<QPushButton>(u"ia-local-filtro-todos"_s)->isChecked());

    // The family menu: the table's families an entry names, then those only entries name.
    noCatalogo<QPushButton>(u"ia-local-filtro-familia"_s)->click();
    QMenu* menu = nullptr;
    // The menu belongs to the page and not to the tab's scroll area, and it may open after the
    // click has returned, so it is awaited and searched for from the page.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (menu = pagina->findChild<QMenu*>(u"ia-local-menu"_s)) != nullptr; }, 2000));
    QStringList itens;
    for (QAction* a : menu->actions())
        itens << a->text();
    // qwen and gemma keep the order of the table and mistral follows. semuso is absent because no
    // entry names it, and the empty family of solto adds no line.
    EXPECT_EQ(itens, (QStringList{u"Todas as famílias"_s, u"qwen"_s, u"gemma"_s, u"mistral"_s}));
    EXPECT_TRUE(menu->actions().first()->isChecked());
    // Index 3 is mistral: 0 is all families, 1 qwen and 2 gemma.
    menu->actions()[3]->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pagina->filtro().familia == u"mistral"_s; }, 2000));
    pagina->redesenhar();
    EXPECT_EQ(cartoes(), QStringList{u"mistral-7b"_s});
    EXPECT_EQ(pagina->filtro().uso, vitrine::UsoNoCatalogo::cabem) << "a family keeps the use";

    // A filter that leaves nothing: "Limpar filtros" keeps the order.
    vitrine::FiltroDoCatalogo f = pagina->filtro();
    // The family filter leaves a single entry of 4 GiB, and the size class "more than 8 GB"
    // excludes it, so the two together match nothing.
    f.tamanho = vitrine::TamanhoNoCatalogo::grande;
    f.ordem = vitrine::OrdemDoCatalogo::maisNovos;
    pagina->definirFiltro(f);
    pagina->redesenhar();
    ASSERT_NE(noCatalogo(u"ia-local-catalogo-vazio"_s), nullptr);
    EXPECT_EQ(noCatalogo<QPushButton>(u"ia-local-filtro-tamanho"_s)->text(), u"Mais de 8 GB  ▾"_s);
    capturar(u"catalogo_vazio"_s);
    noCatalogo<QPushButton>(u"ia-local-limpar-filtros"_s)->click();
    QCoreApplication::processEvents();
    // Fields not named here take their defaults, so this compares the whole filter: use, family
    // and size are reset and the order alone survives.
    EXPECT_EQ(pagina->filtro(), (vitrine::FiltroDoCatalogo{.ordem = vitrine::OrdemDoCatalogo::maisNovos}));
    pagina->redesenhar();
    // Five again, which includes the gemma entry that the first filter had hidden.
    EXPECT_EQ(cartoes().size(), 5);

    // No catalogue at all: try again; loading with nothing yet: the skeleton.
    ia->catalogo.clear();
    pagina->redesenhar();
    EXPECT_NE(noCatalogo(u"ia-local-tentar-de-novo"_s), nullptr);
    // The flag is set by hand, so no load runs and the skeleton stays for as long as it is needed.
    // With the catalogue still empty, this flag alone turns the retry state into the loading one.
    ia->carregandoCatalogo = true;
    pagina->redesenhar();
    QWidget* esqueleto = noCatalogo(u"ia-local-catalogo-carregando"_s);
    ASSERT_NE(esqueleto, nullptr);
    EXPECT_EQ(esqueleto->findChildren<QWidget*>(u"ia-local-esqueleto"_s).size(), 6) << "two rows of three";
    capturar(u"catalogo_carregando"_s);
    ia->carregandoCatalogo = false;
}

// Checks the placement arithmetic on plain sizes, without opening a page: the margin is 16 on each
// side, and the result may be at most 620 wide and 560 high.
TEST_F(CatalogoDaIaLocal, ThePopoverStaysInsideTheWindow) {
    // The width is 500 - 2 * 16 = 468, which leaves room for no x but 16. The top is the row's
    // lower edge, 100 + 60 = 160, and 160 + 560 still ends above the lower margin.
    EXPECT_EQ(IaLocalPage::lugarDoPopover(QSize(500, 800), QRect(40, 100, 420, 60)),
              QRect(16, 160, 468, 560));
    // Below the row it would end at 650 + 560 = 1210 in a window 900 high, so it moves up to 900 -
    // 16 - 560 = 324 and covers the row.
    EXPECT_EQ(IaLocalPage::lugarDoPopover(QSize(1400, 900), QRect(300, 600, 500, 50)),
              QRect(300, 324, 620, 560));
    // A window smaller than its two margins gives a size of zero, not a negative one.
    EXPECT_EQ(IaLocalPage::lugarDoPopover(QSize(20, 30), QRect(0, 0, 10, 10)), QRect(16, 16, 0, 0));
    RepositorioHf r;
    // The sizes of the parts are added up: 2 + 2 + 2.4 = 6.4 GB.
    OpcaoDoRepositorio tres{u"Q4_K_M"_s,
                            {{u"a"_s, 2 * GiB}, {u"b"_s, 2 * GiB}, {u"c"_s, qint64(2.4 * double(GiB))}}};
    EXPECT_EQ(FolhaDoRepositorio::subtitulo(tres, u"Roda lento"_s), u"6.4 GB · 3 partes · Roda lento"_s);
    // A single file shows no count of parts, a missing verdict leaves no trailing separator, and
    // 14 GB is written without a decimal.
    EXPECT_EQ(FolhaDoRepositorio::subtitulo({u"Q8_0"_s, {{u"a"_s, 14 * GiB}}}, std::nullopt), u"14 GB"_s);
}

// Drives one page through a series of searches in which each answer replaces the last. The 5000
// hits of the long listing are what the failing searches must leave untouched.
TEST_F(CatalogoDaIaLocal, SearchingHuggingFaceThroughTheStandIn) {
    apoio_ia_local::HfSimulado hf;
    // One row of each kind: complete, without a licence tag, with an id that has no owner, and
    // with another licence.
    QByteArray listagem =
        R"([{"id":"org/Qwen3-8B-GGUF","downloads":1234567,"likes":12,"tags":["gguf","license:apache-2.0"]},
                               {"id":"outro/SemLicenca-GGUF","downloads":5,"likes":0,"tags":["gguf"]},
                               {"id":"semdono","downloads":9},
                               {"id":"x/Restrita","downloads":1,"tags":["license:llama3"]}])";
    int status = 200;
    hf.antes = [&](const servidor_http::PedidoAoServidorHttp& p, servidor_http::RespostaDoServidorHttp* r) {
        if (p.caminho != u"/api/models"_s) return false;
        r->responder(status, listagem, "application/json");
        return true;
    };
    abrir(AbaDaIaLocal::catalogo);
    EXPECT_EQ(noCatalogo(u"ia-local-nada-encontrado"_s), nullptr) << "nothing said before a search";
    pagina->campoDaBusca()->setText(u"qwen"_s);
    // Setting the text is not what starts the search here. It is called directly and awaited, so
    // the answer has been dealt with before the redraw.
    apoio::aguardar(pagina->buscar());
    pagina->redesenhar();
    ASSERT_TRUE(pagina->resultadosDaBusca());
    QWidget* lista = noCatalogo(u"ia-local-resultados"_s);
    ASSERT_NE(lista, nullptr);
    QWidget* qwen = lista->findChild<QWidget*>(u"ia-local-resultado-org/Qwen3-8B-GGUF"_s);
    ASSERT_NE(qwen, nullptr);
    // The owner is cut from the title, while the row's object name keeps the full id.
    EXPECT_EQ(qwen->findChild<QLabel*>(u"nome"_s)->text(), u"Qwen3-8B-GGUF"_s);
    EXPECT_EQ(qwen->findChild<QLabel*>(u"downloads"_s)->text(), u"1,2 mi"_s);
    EXPECT_EQ(qwen->findChild<QLabel*>(u"licenca"_s)->text(), u"apache-2.0"_s);
    QWidget* sem = lista->findChild<QWidget*>(u"ia-local-resultado-outro/SemLicenca-GGUF"_s);
    ASSERT_NE(sem, nullptr);
    EXPECT_EQ(sem->findChild<QLabel*>(u"licenca"_s), nullptr) << "no licence tag, no licence text";
    // An id without a slash names no repository that could be opened, and its row is left out.
    EXPECT_EQ(lista->findChild<QWidget*>(u"ia-local-resultado-semdono"_s), nullptr);
    EXPECT_NE(lista->findChild<QWidget*>(u"ia-local-resultado-x/Restrita"_s), nullptr);
    capturar(u"catalogo_busca"_s);

    // Typing survives a redraw of the tab (a download's progress redraws it often).
    pagina->campoDaBusca()->setFocus();
    pagina->campoDaBusca()->setText(u"gemm"_s);
    // The text in the field has not been searched for, so it exists nowhere but in the field when
    // this redraw comes.
    Q_EMIT ia->mudou();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(pagina->campoDaBusca()->text(), u"gemm"_s);
    // Keeping the text is not enough: the field must also sit inside the search card that the
    // redraw produced.
    EXPECT_TRUE(noCatalogo(u"ia-local-busca"_s)->isAncestorOf(pagina->campoDaBusca()));

    // A listing far longer than asked for: 30 rows at most.
    QByteArray longa = "[";
    // The comma goes before all rows but the first, which keeps the listing valid JSON with ids
    // o/m0 to o/m4999.
    for (int i = 0; i < 5000; ++i)
        longa += (i ? "," : "") + QByteArray(R"({"id":"o/m)") + QByteArray::number(i) + R"(","downloads":1})";
    listagem = longa + "]";
    apoio::aguardar(pagina->buscar());
    pagina->redesenhar();
    EXPECT_EQ(noCatalogo(u"ia-local-resultados"_s)
                  ->findChildren<QWidget*>(QRegularExpression(u"^ia-local-resultado-"_s))
                  .size(),
              30);

    // A 404 and a malformed answer: the error under the field, the earlier hits kept.
    for (const QByteArray& ruim : {QByteArray("{}"), QByteArray("[{\"id\": ")}) {
        // "{}" comes with a 404 and the truncated array with a 200, so the second round fails on
        // the content and not on the status.
        status = ruim == "{}" ? 404 : 200;
        listagem = ruim;
        apoio::aguardar(pagina->buscar());
        pagina->redesenhar();
        ASSERT_NE(noCatalogo<QLabel>(u"ia-local-erro-da-busca"_s), nullptr) << ruim.toStdString();
        EXPECT_EQ(noCatalogo<QLabel>(u"ia-local-erro-da-busca"_s)->text(),
                  u"Não consegui falar com o Hugging Face agora."_s);
        // All 5000 hits are still held, so the limit of 30 applies to the rows drawn and not to
        // the result.
        EXPECT_EQ(pagina->resultadosDaBusca()->size(), 5000);
    }
    // An empty answer and a blank field both say nothing was found.
    status = 200;
    listagem = "[]";
    apoio::aguardar(pagina->buscar());
    pagina->redesenhar();
    EXPECT_NE(noCatalogo(u"ia-local-nada-encontrado"_s), nullptr);
    // A search that succeeds also has to clear the error left by the failed ones.
    EXPECT_EQ(noCatalogo(u"ia-local-erro-da-busca"_s), nullptr);
    pagina->campoDaBusca()->setText(u"   "_s);
    // The answer holds a valid hit, so finding nothing shows that a field of spaces yields no
    // results whatever the server would say.
    listagem = "[{\"id\":\"a/b\"}]";
    apoio::aguardar(pagina->buscar());
    pagina->redesenhar();
    EXPECT_NE(noCatalogo(u"ia-local-nada-encontrado"_s), nullptr);
}

// Opens the same repository three times: while it fails, with its row gone, and by a real click.
// The flag repositorioFalha separates the first attempt from the others.
TEST_F(CatalogoDaIaLocal, ARepositoryOpensUnderItsRowAndItsFileGoesThroughTheLicence) {
    apoio_ia_local::HfSimulado hf;
    const QByteArray listagem =
        R"([{"id":"org/Modelo-GGUF","downloads":10,"likes":1,"tags":["license:mit"]}])";
    const QByteArray info = R"({"cardData":{"license":"mit"},"tags":["license:mit"]})";
    // Three files make two options: the single Q4 file and the Q8 pair, whose names differ in the
    // part number alone.
    const QByteArray arvore = R"([{"type":"file","path":"Modelo-Q4_K_M.gguf","size":1000,"lfs":{"oid":")" +
                              QByteArray(64, 'b') + R"("}},
                                   {"type":"file","path":"Modelo-Q8_0-00001-of-00002.gguf","size":900},
                                   {"type":"file","path":"Modelo-Q8_0-00002-of-00002.gguf","size":900}])";
    bool repositorioFalha = true;
    // The order of the branches matters: the failing branch matches by prefix and covers both the
    // details and the file tree, so it has to come before their exact paths.
    hf.antes = [&](const servidor_http::PedidoAoServidorHttp& p, servidor_http::RespostaDoServidorHttp* r) {
        if (p.caminho == u"/api/models"_s)
            r->responder(200, listagem, "application/json");
        else if (repositorioFalha && p.caminho.startsWith(u"/api/models/org/Modelo-GGUF"_s))
            r->responder(404, "{}");
        else if (p.caminho == u"/api/models/org/Modelo-GGUF"_s)
            r->responder(200, info, "application/json");
        else if (p.caminho == u"/api/models/org/Modelo-GGUF/tree/main"_s)
            r->responder(200, arvore, "application/json");
        else
            return false;
        return true;
    };
    // No figure for free space, so the real disk of the machine plays no part.
    ia->discoLivre = [](const QString&) { return std::optional<qint64>(); };
    // Built by hand and not through abrir, because the position of the popover checked below
    // depends on a window of exactly 500 by 800.
    pagina = std::make_unique<IaLocalPage>(AbaDaIaLocal::catalogo, false, ia.get(), chat());
    pagina->resize(500, 800);
    pagina->show();
    pagina->redesenhar();
    pagina->campoDaBusca()->setText(u"modelo"_s);
    apoio::aguardar(pagina->buscar());
    pagina->redesenhar();
    // Looks the row up at each call, since a redraw rebuilds it and a stored pointer would dangle.
    const auto linha = [&] { return noCatalogo(u"ia-local-resultado-org/Modelo-GGUF"_s); };
    ASSERT_NE(linha(), nullptr);

    // The repository cannot be read: the notice, no popover.
    apoio::aguardar(pagina->abrirRepositorio(u"org/Modelo-GGUF"_s, linha()));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Não consegui falar com o Hugging Face agora."_s});
    EXPECT_EQ(pagina->findChild<QWidget*>(u"ia-local-repositorio-popover"_s), nullptr);
    repositorioFalha = false;

    // A row rebuilt away before the answer anchors nothing: no popover, nothing downloaded.
    QPointer<QWidget> velha = linha();
    pagina->redesenhar();
    // QPointer turns null when the old row is really destroyed, which may take some turns of the
    // event loop after the redraw.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !velha; }, 2000));
    // The repository answers properly by now, so the missing row is the one thing that can stop
    // the popover.
    apoio::aguardar(pagina->abrirRepositorio(u"org/Modelo-GGUF"_s, velha));
    EXPECT_EQ(pagina->findChild<QWidget*>(u"ia-local-repositorio-popover"_s), nullptr);

    // A click on the row: the popover under it, 468 wide and 16 from the left in a 500 window.
    QTest::mouseClick(linha(), Qt::LeftButton);
    QWidget* popover = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (popover = pagina->findChild<QWidget*>(u"ia-local-repositorio-popover"_s)) != nullptr; },
        10'000));
    EXPECT_EQ(popover->width(), 468);
    EXPECT_EQ(popover->x(), 16);
    auto* folha = popover->findChild<FolhaDoRepositorio*>();
    ASSERT_NE(folha, nullptr);
    EXPECT_EQ(folha->findChild<QLabel*>(u"licenca"_s)->text(), u"Licença: mit"_s);
    QStringList subtitulos;
    for (QLabel* l : folha->findChildren<QLabel*>(u"subtitulo"_s))
        subtitulos << l->text();
    ASSERT_EQ(subtitulos.size(), 2);
    // Both 1000 bytes and 2 * 900 bytes round to 0.0 GB. The check leaves the order of the two
    // options open.
    EXPECT_TRUE(subtitulos.contains(u"0.0 GB · 2 partes · Roda liso"_s) &&
                subtitulos.contains(u"0.0 GB · Roda liso"_s))
        << subtitulos.join(u" | "_s).toStdString();
    apoio::salvarCaptura(pagina.get(), u"ia_local_repositorio_popover"_s);
    // Choosing an option closes the popover and asks for the licence of that file.
    folha->findChildren<QPushButton*>(u"baixar"_s).first()->click();
    QDialog* d = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The dialog is a window of its own, so it is searched for among the top-level
            // widgets. The visibility test passes over one that has been closed but not yet
            // destroyed.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* x = qobject_cast<QDialog*>(w);
                    x && x->objectName() == u"ia-local-licenca"_s && x->isVisible())
                    d = x;
            return d != nullptr;
        },
        5000));
    EXPECT_TRUE(d->findChild<QLabel*>(u"frase"_s)->text().contains(u"org/Modelo-GGUF"_s));
    EXPECT_EQ(pagina->findChild<QWidget*>(u"ia-local-repositorio-popover"_s), nullptr);
    d->reject();
    QCoreApplication::processEvents();
    // Turning the licence down leaves nothing in the queue.
    EXPECT_TRUE(ia->baixador().downloads.isEmpty());
}

TEST_F(CatalogoDaIaLocal, TheTabInTheOtherLanguages) {
    // Counted back from today, so the entry is 40 days old whenever the test runs.
    ia->catalogo[0].atualizadoEm = QDate::currentDate().addDays(-40);
    for (const char* codigo : {"en", "es", "ja"}) {
        // The language is set before the page is built, and the page is dropped at the end of the
        // round, so no text made in the previous language is carried over.
        Idioma::aplicar(QString::fromLatin1(codigo));
        abrir(AbaDaIaLocal::catalogo);
        EXPECT_NE(noCatalogo(u"ia-local-catalogo"_s)->findChild<QLabel*>(u"titulo"_s)->text(), QString());
        capturar(u"catalogo_"_s + QString::fromLatin1(codigo));
        pagina.reset();
    }
    // The language outlives the page and other tests compare Portuguese text, so it is put back.
    Idioma::aplicar(u"pt"_s);
}
