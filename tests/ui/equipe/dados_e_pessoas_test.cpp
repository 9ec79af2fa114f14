// A room's data panel and its people screen: what a room record shows, the two edits the panel
// sends itself (photo and description), and the people changes, invitations and guards of the
// people screen, driven on screen against the account-server stand-in (the requests that reach
// it, the notices, what is drawn after each answer).

#include "ui/equipe/painel_da_conversa.h"

#include "apoio/captura.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "equipe/chat_compartilhado.h"
#include "equipe/conversa_gerenciavel.h"
#include "equipe/equipe_apoio.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/largura.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"
#include "ui/chat/menu_conversa.h"
#include "ui/equipe/chat_compartilhado_ui.h"
#include "ui/equipe/logo_da_equipe.h"
#include "ui/equipe/painel_lateral_dados.h"
#include "ui/equipe/pessoas_da_conversa.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace equipe_teste;

namespace {

// Gives the text of the first label below `raiz` with that object name. A missing label reads as
// "<ausente>", so a table can expect "no such label" without confusing it with a label whose text
// is empty.
QString textoDoRotulo(QWidget* raiz, const QString& nome) {
    auto* l = raiz->findChild<QLabel*>(nome);
    return l ? l->text() : u"<ausente>"_s;
}

// Walks all descendants, not just direct children, so a nested widget whose name begins with the
// prefix counts too. Prefixes are passed with their final hyphen, which keeps "painel-pessoa-"
// from matching a name such as "painel-pessoas".
int quantosComPrefixo(QWidget* raiz, const QString& prefixo) {
    int n = 0;
    for (QWidget* w : raiz->findChildren<QWidget*>())
        n += w->objectName().startsWith(prefixo) ? 1 : 0;
    return n;
}

// Looks for the title inside the section, since sections share the label name "secao-titulo". An
// empty result means the section itself is absent; a section without its title label gives
// "<ausente>" instead.
QString tituloDaSecao(QWidget* raiz, const QString& secao) {
    auto* s = raiz->findChild<QWidget*>(secao);
    return s ? textoDoRotulo(s, u"secao-titulo"_s) : QString();
}

// Builds n people with ids p0, p1 and so on, the first `online` of them online: pessoas(12, 3)
// marks p0, p1 and p2. An `online` of 0 leaves the whole list offline.
Json pessoas(int n, int online) {
    Json r = Json::array();
    for (int i = 0; i < n; ++i)
        r.push_back(Json{{"id", "p" + std::to_string(i)},
                         {"nome", "Pessoa " + std::to_string(i)},
                         {"online", i < online}});
    return r;
}

// ---- What one record shows

TEST(PainelDaConversa, WhatARoomRecordShows) {
    Idioma::aplicar(u"pt"_s);
    MidiasDaConversa dezImagens;
    // Each id is one letter repeated 64 times, cycling through a to f: image 6 has the same id as
    // image 0. Ten images thus carry six distinct ids, yet the section title is expected to count
    // 10.
    for (int i = 0; i < 10; ++i)
        dezImagens.imagens << Json{{"id", std::string(64, char('a' + i % 6))}};
    // The three sizes cover rounding and absence: 1023 bytes is one short of a kilobyte, 2048 is
    // exactly two, and the last file has no size at all. The expected texts are 0 KB, 2 KB and 0
    // KB.
    MidiasDaConversa arquivos;
    arquivos.arquivos << Json{{"nome", "a.txt"}, {"tamanho", 1023}}
                      << Json{{"nome", "b.txt"}, {"tamanho", 2048}} << Json{{"nome", "c.txt"}};
    // Each row pairs a room record and its media with what must be drawn from them. The records
    // are partial on purpose: a key left out tests how the panel treats absence, as with the
    // direct chats, which have no people list and so expect no people section.
    const struct {
        const char* caso;
        Json sala;
        MidiasDaConversa midias;
        // A subtitle of "<ausente>" means the label is not built. That is the case for the contact
        // whose `visto_em` is 0: no last-seen time is drawn from the zero, and the line is left
        // out.
        QString nome, subtitulo;
        // `descricao` also stands for the photo button, as both are expected under the same
        // condition. Of these rows only the one with `pode_gerenciar` expects them.
        bool verde, descricao, acaoPessoas;
        QString tituloDasPessoas; // "" when there is no people section
        // Rows drawn, not people counted. Lists of 12 and 20 people stop at 8 rows, and entries
        // that are not JSON objects draw none: the array with one object, a string and a number
        // gives 1 row, while the title still takes 20 from `total_pessoas`.
        int linhasDePessoas;
        QString tituloDaMidia;
        // Thumbnails stop at 6 even when the title counts more, as with the ten images.
        int miniaturas;
        QStringList tamanhos;
    } casos[] = {
        {"a direct chat with its contact online",
         {{"id", "d1"}, {"tipo", "direta"}, {"nome", "Bruno"}, {"contato", {{"id", "b"}, {"online", true}}}},
         {},
         u"Bruno"_s,
         u"online"_s,
         true,
         false,
         false,
         {},
         0,
         u"Mídia, arquivos e links · 0"_s,
         0,
         {}},
        {"a direct chat whose contact was never seen",
         {{"id", "d2"}, {"tipo", "direta"}, {"nome", "Bruno"}, {"contato", {{"id", "b"}, {"visto_em", 0}}}},
         {},
         u"Bruno"_s,
         u"<ausente>"_s,
         false,
         false,
         false,
         {},
         0,
         u"Mídia, arquivos e links · 0"_s,
         0,
         {}},
        {"the whole team's channel with 12 people, 3 online",
         {{"id", "c1"},
          {"tipo", "canal"},
          {"nome", "Geral"},
          {"equipe_nome", "Vendas"},
          {"toda_equipe", true},
          {"total_pessoas", 12},
          {"pessoas", pessoas(12, 3)}},
         {},
         u"# Geral"_s,
         u"Canal · Vendas · a equipe toda · 3 online"_s,
         false,
         false,
         true,
         u"Pessoas"_s,
         8,
         u"Mídia, arquivos e links · 0"_s,
         0,
         {}},
        {"a personal shared chat the whole team sees still counts its people",
         {{"id", "i1"},
          {"tipo", "ia"},
          {"nome", "Viagem"},
          {"pessoal", true},
          {"equipe_nome", "Pessoal"},
          {"toda_equipe", true},
          {"pessoas", pessoas(3, 0)}},
         dezImagens,
         u"Viagem"_s,
         u"Conversa compartilhada · 3 pessoas"_s,
         false,
         false,
         true,
         u"Pessoas"_s,
         3,
         u"Mídia, arquivos e links · 10"_s,
         6,
         {}},
        {"a group of 20 draws 8 people and counts 20",
         {{"id", "g1"},
          {"tipo", "grupo"},
          {"nome", "Projeto"},
          {"equipe_nome", "Vendas"},
          {"pessoas", Json::array({Json{{"id", "x"}}, "not a map", 3})},
          {"total_pessoas", 20}},
         arquivos,
         u"Projeto"_s,
         u"Grupo · Vendas · 20 pessoas"_s,
         false,
         false,
         true,
         u"Pessoas · 20"_s,
         1,
         u"Mídia, arquivos e links · 3"_s,
         0,
         {u"0 KB"_s, u"2 KB"_s, u"0 KB"_s}},
        {"a team AI room one manages shows its description row",
         {{"id", "i2"},
          {"tipo", "ia"},
          {"nome", "Suporte"},
          {"pode_gerenciar", true},
          {"pessoas", pessoas(20, 0)}},
         {},
         u"Suporte"_s,
         u"Conversa de IA · 20 pessoas"_s,
         false,
         true,
         true,
         u"Pessoas · 20"_s,
         8,
         u"Mídia, arquivos e links · 0"_s,
         0,
         {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // The inputs are filled from copies because the constructor takes them by move; the table
        // row stays intact for the comparisons below.
        PainelDaConversa::Entradas e;
        e.sala = c.sala;
        e.midias = c.midias;
        PainelDaConversa painel(std::move(e),
                                {servicos::caixaDaEquipe(), servicos::chatCompartilhado(), {}, {}, {}});
        // The panel is sized but never shown. The checks read its widget tree, which exists
        // without a window, so this part needs neither a navigator nor an account.
        painel.resize(340, 900);
        EXPECT_EQ(textoDoRotulo(&painel, u"painel-dados-nome"_s), c.nome);
        EXPECT_EQ(textoDoRotulo(&painel, u"painel-dados-subtitulo"_s), c.subtitulo);
        // The colour is compared only when the subtitle exists; its absence was already checked by
        // the "<ausente>" text. The style sheet is searched for the colour's name without regard
        // to case, since hex digits may be written either way.
        if (auto* sub = painel.findChild<QLabel*>(u"painel-dados-subtitulo"_s))
            EXPECT_EQ(sub->styleSheet().contains(QColor::fromRgba(painel_da_conversa::kVerdeOnline).name(),
                                                 Qt::CaseInsensitive),
                      c.verde);
        EXPECT_EQ(painel.findChild<QWidget*>(u"painel-dados-descricao"_s) != nullptr, c.descricao);
        EXPECT_EQ(painel.findChild<QWidget*>(u"painel-dados-foto"_s) != nullptr, c.descricao);
        EXPECT_EQ(painel.findChild<QWidget*>(u"painel-acao-pessoas"_s) != nullptr, c.acaoPessoas);
        EXPECT_EQ(tituloDaSecao(&painel, u"painel-secao-pessoas"_s), c.tituloDasPessoas);
        EXPECT_EQ(quantosComPrefixo(&painel, u"painel-pessoa-"_s), c.linhasDePessoas);
        EXPECT_EQ(tituloDaSecao(&painel, u"painel-secao-midia"_s), c.tituloDaMidia);
        // The placeholder for empty media must be there exactly when the record has no media of
        // any kind, so it is derived from total() and has no column of its own.
        EXPECT_EQ(painel.findChild<QWidget*>(u"painel-midia-vazia"_s) != nullptr, c.midias.total() == 0);
        EXPECT_EQ(quantosComPrefixo(&painel, u"painel-miniatura-"_s), c.miniaturas);
        QStringList tamanhos;
        // Files are looked up by index, so the sizes come out in file order. The loop asks for one
        // index more than the longest list of the table: an unexpected fourth row would add an
        // entry and fail the comparison.
        for (int i = 0; i < 4; ++i)
            if (auto* a = painel.findChild<QWidget*>(u"painel-arquivo-"_s + QString::number(i)))
                tamanhos << textoDoRotulo(a, u"linha-subtitulo"_s);
        EXPECT_EQ(tamanhos, c.tamanhos);
        // The three always-there quick actions follow the person's own flags.
        for (const char* chave : {"painel-acao-fixar", "painel-acao-silenciar", "painel-acao-arquivar"})
            EXPECT_NE(painel.findChild<QWidget*>(QString::fromLatin1(chave)), nullptr) << chave;
    }
}

TEST(PainelDaConversa, TheFootFollowsWhatThePersonMayDo) {
    Idioma::aplicar(u"pt"_s);
    const struct {
        const char* caso;
        Json sala;
        // The expected foot buttons, in order. The rows show the flags at work: the administered
        // channel gets archiving for the team and deletion but not leaving, while the chat with
        // `sou_dono_conversa` gets neither leaving nor clearing.
        QStringList rodape;
        // The quick actions expected to be lit. `arquivada` lights the archive action, but
        // `arquivada_sala`, the archiving for the whole team, does not: the channel row lights
        // only the silencing one.
        QStringList rapidasAtivas;
    } casos[] = {
        {"a direct chat",
         {{"tipo", "direta"}, {"fixada", true}},
         {u"painel-limpar"_s},
         {u"painel-acao-fixar"_s}},
        {"a channel of a team one administers, archived for the team",
         {{"tipo", "canal"},
          {"meu_papel_equipe", "admin"},
          {"arquivada_sala", true},
          {"silenciada", true},
          {"pode_excluir", true}},
         {u"painel-arquivar-canal"_s, u"painel-excluir"_s},
         {u"painel-acao-silenciar"_s}},
        {"a restricted group of someone else, archived by me",
         {{"tipo", "grupo"}, {"arquivada", true}},
         {u"painel-sair"_s, u"painel-limpar"_s},
         {u"painel-acao-arquivar"_s}},
        {"a team AI chat one manages and owns",
         {{"tipo", "ia"}, {"restrita", true}, {"pode_gerenciar", true}, {"sou_dono_conversa", true}},
         {u"painel-tirar"_s},
         {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        PainelDaConversa::Entradas e;
        e.sala = c.sala;
        // The rows leave out the id since no expectation depends on it; it is filled in here so
        // that the panel gets a record with an id.
        e.sala["id"] = "r";
        PainelDaConversa painel(std::move(e),
                                {servicos::caixaDaEquipe(), servicos::chatCompartilhado(), {}, {}, {}});
        QStringList rodape;
        // Tool buttons exist elsewhere in the panel too, so only those whose direct parent is the
        // foot are taken. findChildren follows the order in which children were added, so the
        // comparison checks the order of the buttons as well as their presence.
        for (QToolButton* b : painel.findChildren<QToolButton*>())
            if (b->parentWidget() && b->parentWidget()->objectName() == u"painel-dados-rodape")
                rodape << b->objectName();
        EXPECT_EQ(rodape, c.rodape);
        QStringList ativas;
        // Reads the state from the action held by each button, not from its looks, so a change of
        // style does not affect this check.
        for (_AcaoRapida* a : painel.findChildren<_AcaoRapida*>())
            if (a->acao().ativa) ativas << a->objectName();
        EXPECT_EQ(ativas, c.rapidasAtivas);
        // Renaming and stopping a share stay in the conversation menu.
        EXPECT_EQ(painel.findChild<QWidget*>(u"painel-renomear"_s), nullptr);
        EXPECT_EQ(painel.findChild<QWidget*>(u"painel-parar"_s), nullptr);
    }
}

TEST(PainelDaConversa, PhotoTypesSizesAndWhichLinksOpen) {
    // The type comes from what follows the last dot, whatever its case: "a.b.WebP" gives
    // image/webp. Everything else falls back to JPEG, including a name with no dot, the bare name
    // "png" and a .gif.
    const struct {
        const char* nome;
        const char* tipo;
    } tipos[] = {{"foto.PNG", "image/png"},  {"foto.jpeg", "image/jpeg"}, {"semponto", "image/jpeg"},
                 {"a.b.WebP", "image/webp"}, {"png", "image/jpeg"},       {"x.gif", "image/jpeg"}};
    for (const auto& t : tipos)
        EXPECT_EQ(painel_da_conversa::tipoDaFoto(QString::fromLatin1(t.nome)), QString::fromLatin1(t.tipo))
            << t.nome;
    // Kilobytes are cut down, not rounded: 1023 / 1024 gives 0 and 2048 / 1024 gives 2.
    EXPECT_EQ(painel_da_conversa::tamanhoEmKb(Json{{"tamanho", 1023}}), u"0 KB"_s);
    EXPECT_EQ(painel_da_conversa::tamanhoEmKb(Json{{"tamanho", 2048}}), u"2 KB"_s);
    // A size that is not a number, or is negative, reads as 0 KB, so a malformed record still
    // draws a row.
    EXPECT_EQ(painel_da_conversa::tamanhoEmKb(Json{{"tamanho", "muito"}}), u"0 KB"_s);
    EXPECT_EQ(painel_da_conversa::tamanhoEmKb(Json{{"tamanho", -5000}}), u"0 KB"_s);

    QList<QUrl> abertos;
    // abridorDeLinks() hands out a reference to one opener shared by the whole process. The old
    // one is kept, and the replacement records addresses instead of starting a browser.
    const auto antes = painel_da_conversa::abridorDeLinks();
    painel_da_conversa::abridorDeLinks() = [&](const QUrl& u) { abertos << u; };
    const struct {
        const char* link;
        bool abre;
    } links[] = {
        {"https://lumora.example/a?b=1", true}, {"http://exemplo.com", true}, {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},          {"sem endereço", false},      {"https://", false},
        {"ftp://exemplo.com/x", false}};
    for (const auto& l : links)
        EXPECT_EQ(painel_da_conversa::abrirLink(QString::fromLatin1(l.link)), l.abre) << l.link;
    // Put back before the ASSERT below. A failed ASSERT leaves the test at once, and the shared
    // opener would then keep a reference to the local list `abertos` after it is gone.
    painel_da_conversa::abridorDeLinks() = antes;
    // Two of the seven links may get through. ASSERT is needed because the next line indexes the
    // list.
    ASSERT_EQ(abertos.size(), 2);
    EXPECT_EQ(abertos[0].host(), u"lumora.example"_s);
}

// ---- On screen, against the stand-in

class DadosEPessoas : public NaContaDaEquipe {
public:
    // Order matters here: the base fixture first, then the language and a screen without notices,
    // then the team, the window and at last the sign-in as Ana. Tests look for notices by their
    // text, so one left from an earlier test could satisfy them wrongly.
    void SetUp() override {
        NaContaDaEquipe::SetUp();
        Idioma::aplicar(u"pt"_s);
        AvisoNoTopo::esconderAvisos();
        partes_da_raiz::refazerChatCompartilhado();
        // Ana owns the team; Bruno and Carla are plain members. What is kept is the id, which
        // criarSala() needs for each room made in this team.
        aurora = conta.equipes.criar(Json{{"nome", "Aurora"}},
                                     {{kAna, u"dono"_s}, {kBruno, u"membro"_s}, {kCarla, u"membro"_s}});
        navegador = std::make_unique<Navegador>();
        inicio = new QWidget;
        navegador->definirInicio(inicio);
        navegador->resize(900, 700);
        navegador->show();
        // The file picker is shared by the whole process and escolher() replaces it, so the
        // original is saved here for TearDown.
        seletorAntes = logo_da_equipe::seletorDeArquivo();
        entrar(kAna);
    }
    // Undoes SetUp from the outside in: the shared picker and the notices first, then the window
    // with its screens, and the account of the base fixture last, so that no screen outlives the
    // account it was opened for.
    void TearDown() override {
        logo_da_equipe::seletorDeArquivo() = seletorAntes;
        AvisoNoTopo::esconderAvisos();
        navegador.reset();
        girar();
        partes_da_raiz::refazerChatCompartilhado();
        NaContaDaEquipe::TearDown();
    }
    // The services given to each panel and screen of these tests. The method has the same name as
    // the namespace, which is allowed: in `servicos::` the lookup before the two colons skips
    // functions and finds the namespace.
    acoes_da_conversa::ServicosDasAcoes servicos() {
        acoes_da_conversa::ServicosDasAcoes s{
            servicos::caixaDaEquipe(), servicos::chatCompartilhado(), {}, {}, {}};
        // Set in a second step because the opener is itself made from `s`. Without it the struct
        // would hold no way to go on to the people screen.
        s.abrirPessoas = pessoas_da_conversa::abridor(s);
        return s;
    }
    // Reads the inbox as the account now signed in, stores it in the shared inbox and returns the
    // room's record from there. The storing matters as much as the result: some tests call this
    // only to let widgets learn of a change, and drop what it returns.
    Json registro(const QString& id) {
        const Json caixa = aguardar(EquipeApi::pedir("GET", u"/caixa"_s));
        servicos::caixaDaEquipe().aplicar(caixa);
        const std::optional<ConversaDaCaixa> linha = servicos::caixaDaEquipe().porId(id);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one. A missing room is thus reported and an empty object goes
        // back to the caller.
        EXPECT_TRUE(linha.has_value());
        return linha ? linha->sala : Json::object();
    }
    // Opens the panel on the navigator with callbacks of the tests' own. `mudou` counts the calls
    // of aoMudar and may be null; the integer must live as long as the panel can still report a
    // change.
    PainelDaConversa* abrirPainel(const Json& sala, int* mudou = nullptr) {
        PainelDaConversa::Entradas e;
        e.sala = sala;
        e.aoMudar = [mudou] {
            if (mudou) ++*mudou;
        };
        e.recarregar = [this, id = json::formaDeTexto(sala["id"])]() -> QCoro::Task<std::optional<Json>> {
            const Json caixa = co_await EquipeApi::pedir("GET", u"/caixa"_s);
            // The fresh inbox is stored before the lookup; the other way round, porId() would hand
            // back the old record and the panel would redraw what it already shows. A room that
            // has left the inbox gives nullopt.
            servicos::caixaDaEquipe().aplicar(caixa);
            const std::optional<ConversaDaCaixa> linha = servicos::caixaDaEquipe().porId(id);
            co_return linha ? std::optional(linha->sala) : std::nullopt;
        };
        auto* p = new PainelDaConversa(std::move(e), servicos());
        navegador->empurrar(p);
        girar();
        return p;
    }
    // The panel open over the navigator, or null. Tests wait for null here to know that a dialog
    // or side panel has really closed before they open the next one.
    largura::Painel* painel() const { return largura::painelAberto(navegador.get()); }
    // Looks afresh at each call and gives null both when no panel is open and when the panel has
    // no such widget of type T. That makes it fit for conditions polled by ate(), where the panel
    // may not exist yet.
    template <typename T = QWidget> T* noPainel(const QString& nome) const {
        largura::Painel* p = painel();
        return p ? p->findChild<T*>(nome) : nullptr;
    }
    // Waits until the button exists, then looks it up again and clicks. It finds QPushButton only;
    // buttons of the QToolButton kind, such as "painel-sair", are looked up and clicked by the
    // tests themselves.
    void clicar(const QString& nome) {
        ate([&] { return noPainel<QPushButton>(nome) != nullptr; });
        noPainel<QPushButton>(nome)->click();
    }
    // The bodies of the requests to one path made with one method, in the order recorded. The
    // method has to be told apart because reading and changing people share the path ending in
    // /pessoas. A request without a body gives a null Json, so the count stays that of the
    // requests.
    QList<Json> corpos(const QByteArray& metodo, const QString& caminho) const {
        QList<Json> r;
        for (const apoio::PedidoGravado& p : pedidosEm(caminho))
            if (p.metodo == metodo) r << (p.corpo.isEmpty() ? Json() : json::ler(p.corpo));
        return r;
    }
    // The file the photo picker hands over.
    void escolher(const QString& caminho) {
        // Answers at once with the given path and shows no dialog. It stays in place until the
        // next escolher() or until TearDown restores the original.
        logo_da_equipe::seletorDeArquivo() = [caminho](QWidget*) -> QCoro::Task<std::optional<QString>> {
            co_return caminho;
        };
    }

    QString aurora;
    std::unique_ptr<Navegador> navegador;
    QPointer<QWidget> inicio;
    std::function<QCoro::Task<std::optional<QString>>(QWidget*)> seletorAntes;
};

TEST_F(DadosEPessoas, ThePhotoGoesWithItsTypeUpToFourMegabytesAndTheDescriptionTrimmed) {
    const QString sala =
        conta.equipes.criarSala(aurora,
                                Json{{"tipo", "grupo"},
                                     {"nome", "Projeto"},
                                     {"membros", Json::array({kAna.toStdString(), kBruno.toStdString()})}},
                                kAna);
    int mudou = 0;
    PainelDaConversa* p = abrirPainel(registro(sala), &mudou);
    ASSERT_NE(p->findChild<QToolButton*>(u"painel-dados-foto"_s), nullptr);
    QTemporaryDir pasta;
    // The limit includes its last byte: 4 × 1024 × 1024 = 4'194'304 bytes still goes out, and one
    // byte more does not.
    const struct {
        const char* nome;
        qint64 tamanho;
        const char* tipo; // "" when nothing may be sent
    } casos[] = {
        {"foto.PNG", 10, "image/png"},
        {"grande.jpeg", 4'194'304, "image/jpeg"},
        {"semponto", 20, "image/jpeg"},
        {"demais.png", 4'194'305, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Clears the notices of the previous round, so that the check for the size notice can only
        // be met by this one.
        AvisoNoTopo::esconderAvisos();
        const QString caminho = pasta.filePath(QString::fromLatin1(c.nome));
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The contents are just the letter z, not an image. The type sent can therefore come from
        // nothing but the file's name.
        f.write(QByteArray(c.tamanho, 'z'));
        f.close();
        escolher(caminho);
        // Counts are taken anew in each round and compared as differences, because requests and
        // changes add up over the whole test.
        const qsizetype antes = corpos("PATCH", u"/sala/"_s + sala).size();
        const int mudancas = mudou;
        aguardar(p->mudarFoto());
        const QList<Json> patches = corpos("PATCH", u"/sala/"_s + sala);
        // Refused before sending: no request, a notice with the limit, and no call of aoMudar, as
        // nothing changed.
        if (*c.tipo == 0) {
            EXPECT_EQ(patches.size(), antes);
            EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Anexo grande demais (até 4 MB)."_s));
            EXPECT_EQ(mudou, mudancas);
            continue;
        }
        ASSERT_EQ(patches.size(), antes + 1);
        EXPECT_EQ(json::formaDeTexto(patches.last()["foto"]["tipo"]), QString::fromLatin1(c.tipo));
        // Compares the decoded length, because base64 is longer than the file: 10 bytes travel as
        // 16 characters. Equal lengths show that the file went out whole.
        EXPECT_EQ(
            QByteArray::fromBase64(json::formaDeTexto(patches.last()["foto"]["base64"]).toLatin1()).size(),
            c.tamanho);
        EXPECT_EQ(mudou, mudancas + 1);
    }

    // The description: an empty answer is sent as an empty text; the panel shows the answer.
    for (const QString& texto : {u"  Vendas do mês  "_s, u""_s}) {
        // Started without waiting for it. The coroutine ends only after its dialog is answered,
        // and that answer comes from the lines below; waiting here would never reach them.
        assincrono::soltar(p->editarDescricao(), u"teste: "_s);
        ate([&] { return noPainel<QLineEdit>(u"equipe-campo-texto"_s) != nullptr; });
        noPainel<QLineEdit>(u"equipe-campo-texto"_s)->setText(texto);
        const qsizetype antes = corpos("PATCH", u"/sala/"_s + sala).size();
        clicar(u"equipe-salvar-texto"_s);
        ate([&] { return corpos("PATCH", u"/sala/"_s + sala).size() == antes + 1; });
        EXPECT_EQ(json::formaDeTexto(corpos("PATCH", u"/sala/"_s + sala).last()["descricao"]),
                  texto.trimmed());
        // The text changes only after the answer has come and the panel was redrawn, hence the
        // wait. With no description the row keeps its place and shows the invitation to add one.
        ate([&] {
            return textoDoRotulo(p, u"painel-dados-descricao-texto"_s) ==
                   (texto.trimmed().isEmpty() ? u"Adicionar descrição"_s : texto.trimmed());
        });
    }
}

TEST_F(DadosEPessoas, SomeoneWhoDoesNotManageTheRoomMayNotChangeItsPhotoAndTheServerSaysSoToo) {
    const QString sala =
        conta.equipes.criarSala(aurora,
                                Json{{"tipo", "grupo"},
                                     {"nome", "Projeto"},
                                     {"membros", Json::array({kAna.toStdString(), kBruno.toStdString()})}},
                                kAna);
    // Bruno is a member of the room but did not create it. The record is read after the switch of
    // accounts, so it carries his permissions and not Ana's.
    sair();
    entrar(kBruno);
    PainelDaConversa* p = abrirPainel(registro(sala));
    EXPECT_EQ(p->findChild<QToolButton*>(u"painel-dados-foto"_s), nullptr);
    EXPECT_EQ(p->findChild<QWidget*>(u"painel-dados-descricao"_s), nullptr);
    // Even when asked, the stand-in refuses, and the panel tells the server's sentence.
    QTemporaryDir pasta;
    QFile f(pasta.filePath(u"a.png"_s));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    escolher(f.fileName());
    // Calls the method directly, since the button that would start it is not drawn for Bruno. This
    // reaches the refusal on the server's side.
    aguardar(p->mudarFoto());
    EXPECT_FALSE(AvisoNoTopo::avisosVisiveis().isEmpty());
    EXPECT_TRUE(json::formaDeTexto(conta.equipes.sala(sala)->value("foto", Json(""))).isEmpty());
}

TEST_F(DadosEPessoas, AQuickActionGoesThroughTheRoomActionsAndThePanelRedrawsFromTheNewRecord) {
    const QString sala =
        conta.equipes.criarSala(aurora,
                                Json{{"tipo", "grupo"},
                                     {"nome", "Projeto"},
                                     {"membros", Json::array({kAna.toStdString(), kBruno.toStdString()})}},
                                kAna);
    int mudou = 0;
    PainelDaConversa* p = abrirPainel(registro(sala), &mudou);
    auto* fixar = p->findChild<_AcaoRapida*>(u"painel-acao-fixar"_s);
    ASSERT_NE(fixar, nullptr);
    EXPECT_FALSE(fixar->acao().ativa);
    QTest::mouseClick(fixar, Qt::LeftButton);
    ate([&] { return corpos("POST", u"/sala/"_s + sala + u"/prefs"_s).size() == 1; });
    // The request carries just the preference that changed; the other flags of the room are not
    // sent along.
    EXPECT_EQ(corpos("POST", u"/sala/"_s + sala + u"/prefs"_s).first(), (Json{{"fixada", true}}));
    // The button is looked up again in each round, since the redraw may have replaced the one that
    // was clicked. Both the lit state and the label must follow the new record.
    ate([&] {
        auto* a = p->findChild<_AcaoRapida*>(u"painel-acao-fixar"_s);
        return a && a->acao().ativa && a->acao().rotulo == u"Fixada";
    });
    EXPECT_EQ(mudou, 1);
}

TEST_F(DadosEPessoas, LeavingFromTheSheetClosesItWithSaiu) {
    // Created by Bruno, so that Ana is a member who may leave, and the foot offers her
    // "painel-sair".
    const QString sala =
        conta.equipes.criarSala(aurora,
                                Json{{"tipo", "grupo"},
                                     {"nome", "Projeto"},
                                     {"membros", Json::array({kAna.toStdString(), kBruno.toStdString()})}},
                                kBruno);
    // A starting value that the sheet does not return. It tells "not finished yet" apart from both
    // an empty result and "saiu".
    std::optional<QString> resultado = u"<aberta>"_s;
    bool acabou = false;
    assincrono::soltar(
        [&]() -> QCoro::Task<> {
            resultado = co_await perfil_da_conversa::mostrarPerfilDaConversa(navegador.get(), {}, {},
                                                                             registro(sala), servicos());
            acabou = true;
        }(),
        u"teste: "_s);
    ate([&] { return noPainel<QWidget>(u"equipe-perfil"_s) != nullptr; });
    auto* sairBotao = noPainel<QToolButton>(u"painel-sair"_s);
    ASSERT_NE(sairBotao, nullptr);
    sairBotao->click();
    // Leaving asks first; the request goes out after this confirmation. The wait on `acabou` then
    // makes sure the sheet has given its result before it is compared.
    clicar(u"equipe-confirmar"_s);
    ate([&] { return acabou; });
    EXPECT_EQ(resultado, std::optional(u"saiu"_s));
    EXPECT_EQ(pedidosEm(u"/sala/"_s + sala + u"/sair"_s).size(), 1);
}

// ---- A shared chat: its header menu and its avatars

class ChatCompartilhadoComPessoas : public DadosEPessoas {
public:
    // Ana shares her local chat `local` with Bruno: the room's id, linked to that chat.
    QString compartilhar(const QString& local) {
        // The local chat is stored under the current account before it is shared, so that the id
        // sent as `origem` belongs to a chat that exists in the database.
        const Conversation c(local, u"Viagem"_s, u"p1"_s, {}, 1, 1,
                             estado().sessaoDaConta().contaDasConversas());
        aguardar(servicos::db().upsertConversation(c));
        const Json criada = aguardar(EquipeApi::pedir("POST", u"/compartilhar"_s,
                                                      Json{{"titulo", "Viagem"},
                                                           {"origem", json::js(local)},
                                                           {"pessoas", Json::array({kBruno.toStdString()})},
                                                           {"mensagens", Json::array()}}));
        const QString id = json::formaDeTexto(criada["sala"]["id"]);
        // Ties the local chat to its room. The header menu and the avatars are given only the
        // local id, and this link is what leads them to the room's record.
        servicos::chatCompartilhado().registrarOrigem(local, id);
        return id;
    }
};

TEST_F(ChatCompartilhadoComPessoas, TheHeaderMenuOffersTheRoomsDataAndPeople) {
    const QString id = compartilhar(u"c-viagem"_s);
    // Called for its effect: it brings the new room into the inbox, from which the menu's entries
    // take its record.
    registro(id);
    const Conversation conversa(u"c-viagem"_s, u"Viagem"_s, u"p1"_s, {}, 1, 1,
                                estado().sessaoDaConta().contaDasConversas());
    auto* botao = new MenuDaConversa(
        {.conversa = conversa},
        menu_conversa::AcoesDoMenu::doSistema().comSalasDe(servicos::chatCompartilhado()), inicio);
    botao->show();
    // Opens the menu and picks one entry by its value. If the entry is missing, the menu is closed
    // all the same; left open, it would be found by the next call in place of a fresh one.
    const auto entrada = [&](const char* valor) {
        QTest::mouseClick(botao, Qt::LeftButton);
        MenuAberto* menu = nullptr;
        ate([&] { return (menu = navegador->findChild<MenuAberto*>()) != nullptr; });
        QWidget* item =
            menu->cartao()->findChild<QWidget*>(u"menu-conversa-item-"_s + QString::fromLatin1(valor));
        EXPECT_NE(item, nullptr) << valor;
        if (item)
            QTest::mouseClick(item, Qt::LeftButton);
        else
            menu->fechar();
    };
    entrada("ver-pessoas");
    ate([&] { return noPainel<PessoasDaConversa>(u"pessoas-da-conversa-tela"_s) != nullptr; });
    ate([&] { return noPainel<QWidget>(u"pessoas-linha-"_s + kBruno) != nullptr; });
    noPainel<PessoasDaConversa>(u"pessoas-da-conversa-tela"_s)->fechar();
    // The people screen must be gone before the next entry is chosen, because noPainel() searches
    // whichever panel is open.
    ate([&] { return painel() == nullptr; });
    entrada("dados");
    ate([&] { return noPainel<PainelDaConversa>(u"dados-compartilhado-"_s + id) != nullptr; });
    EXPECT_TRUE(painel()->opcoes().lateral);
    EXPECT_EQ(painel()->opcoes().largura, 360);
    // In place once it slid in from the right edge.
    avancar(largura::kDeslizeLateralMs + 20);
    ate([&] { return !painel()->deslizando(); });
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        girar();
        apoio::salvarCaptura(painel(), escuro ? u"dados-do-chat-compartilhado-escuro"_s
                                              : u"dados-do-chat-compartilhado-claro"_s);
    }
    // The theme is shared by the whole process; light is restored so that what follows is not
    // drawn dark.
    tema::aplicar(tema::Modo::claro, 1.0);
    auto* fechar = noPainel<QToolButton>(u"painel-dados-fechar"_s);
    ASSERT_NE(fechar, nullptr);
    fechar->click();
    ate([&] { return painel() == nullptr; });
    // A chat that is not shared offers neither.
    auto* outro = new MenuDaConversa(
        {.conversa = Conversation(u"c-solo"_s, u"Solo"_s, u"p1"_s, {}, 1, 1,
                                  estado().sessaoDaConta().contaDasConversas())},
        menu_conversa::AcoesDoMenu::doSistema().comSalasDe(servicos::chatCompartilhado()), inicio);
    outro->show();
    QTest::mouseClick(outro, Qt::LeftButton);
    MenuAberto* menu = nullptr;
    // The menu itself must open first. Otherwise the two missing entries would prove nothing, as
    // no entries would exist at all.
    ate([&] { return (menu = navegador->findChild<MenuAberto*>()) != nullptr; });
    EXPECT_EQ(menu->cartao()->findChild<QWidget*>(u"menu-conversa-item-dados"_s), nullptr);
    EXPECT_EQ(menu->cartao()->findChild<QWidget*>(u"menu-conversa-item-ver-pessoas"_s), nullptr);
    menu->fechar();
    girar();
}

TEST_F(ChatCompartilhadoComPessoas, TheAvatarsShowTheRoomsPeopleATapOpensThemALongPressItsData) {
    // Made while the chat is not shared yet (as its header is): nothing shows until it is.
    auto* fotinhas = new FotinhasDoChatCompartilhado(
        u"c-viagem"_s,
        chat_compartilhado_ui::servicosDasAcoes(servicos::chatCompartilhado(), servicos::equipeEstado()),
        inicio);
    // show() is called while there is no room yet, and the widget must still stay hidden: whether
    // it is visible follows from the room, not from the caller.
    fotinhas->show();
    girar();
    EXPECT_FALSE(fotinhas->mostrando());
    EXPECT_FALSE(fotinhas->isVisible());
    const QString id = compartilhar(u"c-viagem"_s);
    registro(id);
    girar();
    ASSERT_TRUE(fotinhas->mostrando());
    EXPECT_TRUE(fotinhas->isVisible());
    // Ana, who shared the chat, counts along with Bruno.
    EXPECT_EQ(fotinhas->pessoas().size(), 2);
    EXPECT_NE(fotinhas->findChild<PilhaDeFotos*>(), nullptr);
    EXPECT_TRUE(fotinhas->toolTip().contains(u"Pessoas nesta conversa"_s));
    EXPECT_TRUE(fotinhas->toolTip().contains(u"Bruno"_s));

    // A tap: the people screen.
    QTest::mouseClick(fotinhas, Qt::LeftButton);
    ate([&] { return noPainel<PessoasDaConversa>(u"pessoas-da-conversa-tela"_s) != nullptr; });
    noPainel<PessoasDaConversa>(u"pessoas-da-conversa-tela"_s)->fechar();
    ate([&] { return painel() == nullptr; });

    // A long press: the data panel, and its release opens nothing more.
    QTest::mousePress(fotinhas, Qt::LeftButton);
    // The button is still held down while the time of a long press passes, so the data panel has
    // to open before any release.
    avancar(FotinhasDoChatCompartilhado::kPressaoLongaMs);
    ate([&] { return noPainel<PainelDaConversa>(u"dados-compartilhado-"_s + id) != nullptr; });
    // A press and release on the same widget normally make a tap, which here opens the people
    // screen. After a long press the release must be swallowed.
    QTest::mouseRelease(fotinhas, Qt::LeftButton);
    girar();
    EXPECT_EQ(noPainel<PessoasDaConversa>(u"pessoas-da-conversa-tela"_s), nullptr);
    painel()->fechar();
    ate([&] { return painel() == nullptr; });

    // Once the sharing ended, no avatars at all.
    aguardar(EquipeApi::pedir("POST", u"/sala/"_s + id + u"/tirar"_s));
    // The inbox still has a row for the room, as registro() itself checks. So the avatars go away
    // because of what the record now says, not because it vanished.
    registro(id);
    girar();
    EXPECT_FALSE(fotinhas->mostrando());
    EXPECT_FALSE(fotinhas->isVisible());
}

// ---- The people screen

TEST(PessoasDaConversa, FreePlacesRolesAndTheSummary) {
    Idioma::aplicar(u"pt"_s);
    // Only JSON objects count as invitations, so "x" takes no place: 4 places − 2 people − 1
    // invitation = 1.
    const Json quatro = {{"pessoal", true},
                         {"limite", 4},
                         {"pessoas", Json::array({Json::object(), Json::object()})},
                         {"convites", Json::array({Json::object(), "x"})}};
    EXPECT_EQ(pessoas_da_conversa::cabem(quatro), 1);
    // A personal room without `limite` counts from zero, and the result is not held at 0: 0 − 1
    // person = −1. Callers must treat negative values as full.
    EXPECT_EQ(pessoas_da_conversa::cabem(Json{{"pessoal", true}, {"pessoas", Json::array({Json::object()})}}),
              -1);
    // Outside personal rooms the limit is ignored, even a `limite` of 1, and 999 stands for "no
    // limit that matters".
    EXPECT_EQ(pessoas_da_conversa::cabem(Json{{"pessoal", false}, {"limite", 1}}), 999);
    EXPECT_EQ(pessoas_da_conversa::resumo(quatro), u"2/4 pessoas · cada pedido usa o limite de quem pediu"_s);
    EXPECT_EQ(pessoas_da_conversa::resumo(Json{{"toda_equipe", true}}), u"A equipe toda vê esta conversa."_s);
    EXPECT_EQ(pessoas_da_conversa::resumo(Json{{"pessoas", Json::array({Json::object()})}}),
              u"1 pessoas · só elas veem esta conversa"_s);
    // The role in the conversation comes before the one in the team, joined by a dot. Plain
    // membership is not repeated: "membro" in both, or no role at all, gives a single "Membro".
    const struct {
        Json pessoa;
        const char* papel;
    } papeis[] = {
        {{{"papel_conversa", "dono"}, {"papel_equipe", "dono"}}, "Dono da conversa · Dono da equipe"},
        {{{"papel_equipe", "admin"}}, "Admin da equipe"},
        {{{"papel_conversa", "membro"}, {"papel_equipe", "membro"}}, "Membro"},
        {Json::object(), "Membro"},
    };
    for (const auto& p : papeis)
        EXPECT_EQ(pessoas_da_conversa::papel(p.pessoa), QString::fromUtf8(p.papel));
}

class PessoasNaTela : public DadosEPessoas {
public:
    void SetUp() override {
        DadosEPessoas::SetUp();
        // A personal share of Ana's with room for four, Bruno in it, Carla a known person.
        pessoal = conta.equipes.criar(Json{{"nome", "Pessoal"}, {"pessoal", true}},
                                      {{kAna, u"dono"_s}, {kBruno, u"membro"_s}, {kCarla, u"membro"_s}});
        sala = conta.equipes.criarSala(
            pessoal,
            Json{{"tipo", "ia"},
                 {"nome", "Viagem"},
                 {"limite", 4},
                 {"dono_conversa", kAna.toStdString()},
                 {"membros", Json::array({kAna.toStdString(), kBruno.toStdString()})}},
            kAna);
    }
    // Opens the people screen for the current `sala` and returns it once its first data has
    // arrived. The width is set beforehand because it decides between a page and a dialog. Tests
    // that need another room assign `sala` first.
    PessoasDaConversa* abrir(int largura = 900) {
        navegador->resize(largura, 700);
        girar();
        // Screens already there are remembered so that the new one can be told from them; a closed
        // screen may still exist for a while. The old pointers are compared, never followed.
        const QList<PessoasDaConversa*> antes = navegador->findChildren<PessoasDaConversa*>();
        // The record is read before the screen is opened, so these requests come first in the
        // recording.
        const Json r = registro(sala);
        assincrono::soltar(pessoas_da_conversa::abrirPessoasDaConversa(inicio, r, servicos()), u"teste: "_s);
        PessoasDaConversa* t = nullptr;
        ate([&] {
            for (PessoasDaConversa* x : navegador->findChildren<PessoasDaConversa*>())
                if (!antes.contains(x) && x->dados()) t = x;
            return t != nullptr;
        });
        return t;
    }
    // The ids of the personal team and of the room that abrir() opens.
    QString pessoal, sala;
};

TEST_F(PessoasNaTela, APersonalShareCountsItsPlacesAndThePickerHoldsToThem) {
    // One pending invitation: 4 − 2 people − 1 = 1 free place.
    aguardar(
        EquipeApi::pedir("POST", u"/"_s + pessoal + u"/convites"_s, Json{{"email", "dani@lumora.local"}}));
    // Dani has an account but is not in the team, merely invited to it. She takes up a place
    // without being offered in the picker.
    conta.adicionarTitular(
        {u"da0100000000000000000000000000aa"_s, u"dani@x"_s, u"Dani"_s, u"chave-dani"_s, {}});
    PessoasDaConversa* t = abrir();
    EXPECT_EQ(textoDoRotulo(t, u"pessoas-resumo"_s),
              u"2/4 pessoas · cada pedido usa o limite de quem pediu"_s);
    auto* adicionar = t->findChild<QToolButton*>(u"pessoas-adicionar"_s);
    ASSERT_NE(adicionar, nullptr);
    EXPECT_TRUE(adicionar->text().endsWith(u"Cabem mais 1."_s)) << adicionar->text().toStdString();
    EXPECT_EQ(quantosComPrefixo(t, u"pessoas-convite-"_s), 1);
    // Ana owns it: her row has no menu; Bruno's offers replace, ownership and removal.
    EXPECT_EQ(t->findChild<QWidget*>(u"pessoas-menu-"_s + kAna), nullptr);
    ASSERT_NE(t->findChild<QWidget*>(u"pessoas-menu-"_s + kBruno), nullptr);
    EXPECT_EQ(textoDoRotulo(t->findChild<QWidget*>(u"pessoas-linha-"_s + kAna), u"pessoas-nome"_s),
              u"Você"_s);

    // The picker: Carla is the one candidate; ticking her reaches the cap.
    assincrono::soltar(t->adicionar(), u"teste: "_s);
    ate([&] { return noPainel<QCheckBox>(u"pessoas-escolher-"_s + kCarla) != nullptr; });
    auto* carla = noPainel<QCheckBox>(u"pessoas-escolher-"_s + kCarla);
    EXPECT_TRUE(carla->isEnabled());
    carla->click();
    clicar(u"pessoas-escolher-ok"_s);
    ate([&] { return corpos("POST", u"/sala/"_s + sala + u"/pessoas"_s).size() == 1; });
    // Only the people to add are sent, not the resulting list.
    EXPECT_EQ(corpos("POST", u"/sala/"_s + sala + u"/pessoas"_s).first(),
              (Json{{"entrar", Json::array({kCarla.toStdString()})}}));
    // Both conditions are needed: the new row shows that the answer was drawn, and ocupado() that
    // the change is over, so the buttons read next are in their final state.
    ate([&] { return !t->ocupado() && t->findChild<QWidget*>(u"pessoas-linha-"_s + kCarla) != nullptr; });
    // Full now: adding and both invitations are off, and asking says why without a request.
    EXPECT_FALSE(t->findChild<QToolButton*>(u"pessoas-adicionar"_s)->isEnabled());
    EXPECT_FALSE(t->findChild<QToolButton*>(u"pessoas-convidar-link"_s)->isEnabled());
    // The invitation made at the start of the test went to this same path, so the count before the
    // call is the reference, not zero.
    const qsizetype convites = pedidosEm(u"/"_s + pessoal + u"/convites"_s).size();
    // Called past the disabled button: the method has to check the free places itself.
    aguardar(t->convidarPorLink());
    EXPECT_EQ(pedidosEm(u"/"_s + pessoal + u"/convites"_s).size(), convites);
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Uma conversa compartilhada tem até 4 pessoas."_s));
}

TEST_F(PessoasNaTela, ThePickerWithACapDisablesTheOthersUntilOneIsUnticked) {
    const QString dani = u"da0100000000000000000000000000aa"_s;
    conta.adicionarTitular({dani, u"dani@lumora.local"_s, u"Dani"_s, u"chave-dani"_s, {}});
    (*conta.equipes.equipe(pessoal))["membros"].push_back(
        Json{{"user_id", dani.toStdString()}, {"papel", "membro"}});
    (*conta.equipes.sala(sala))["limite"] = 3;
    PessoasDaConversa* t = abrir();
    std::optional<QStringList> escolhidos;
    bool acabou = false;
    assincrono::soltar(
        [&]() -> QCoro::Task<> {
            escolhidos = co_await t->escolher(u"Adicionar pessoas"_s, true, 1);
            acabou = true;
        }(),
        u"teste: "_s);
    ate([&] { return noPainel<QCheckBox>(u"pessoas-escolher-"_s + dani) != nullptr; });
    auto* carla = noPainel<QCheckBox>(u"pessoas-escolher-"_s + kCarla);
    auto* daniCb = noPainel<QCheckBox>(u"pessoas-escolher-"_s + dani);
    // With a cap of 1, ticking Carla reaches it, so Dani's box goes off; unticking frees it again.
    // The ticked box itself stays usable, or the choice could not be taken back.
    carla->click();
    EXPECT_FALSE(daniCb->isEnabled());
    carla->click();
    EXPECT_TRUE(daniCb->isEnabled());
    daniCb->click();
    EXPECT_FALSE(carla->isEnabled());
    clicar(u"pessoas-escolher-ok"_s);
    ate([&] { return acabou; });
    EXPECT_EQ(escolhidos, std::optional(QStringList{dani}));
}

TEST_F(PessoasNaTela, RemovingAndPassingOwnershipGoOnlyAfterTheirConfirmation) {
    PessoasDaConversa* t = abrir();
    // A copy of Bruno's entry, kept apart from the screen's data, because the data is replaced
    // with each answer while later cases still use the entry.
    const Json bruno = [&] {
        for (const Json& p : (*t->dados())["pessoas"])
            if (json::formaDeTexto(p["id"]) == kBruno) return p;
        return Json::object();
    }();
    const QString pessoas = u"/sala/"_s + sala + u"/pessoas"_s;
    const struct {
        const char* caso;
        std::function<QCoro::Task<>()> acao;
        const char* botao;
        // Requests sent so far in the whole test, not per case: 0, 0, 1, 2. The confirmed removal
        // has to come last, as the other cases need Bruno in the room.
        qsizetype enviados;
    } casos[] = {
        {"removal cancelled", [&] { return t->remover(bruno); }, "equipe-cancelar", 0},
        {"ownership cancelled", [&] { return t->passarPosse(bruno); }, "equipe-cancelar", 0},
        {"ownership confirmed", [&] { return t->passarPosse(bruno); }, "equipe-confirmar", 1},
        {"removal confirmed", [&] { return t->remover(bruno); }, "equipe-confirmar", 2},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        bool acabou = false;
        // The function and the flag are passed as parameters, which a coroutine keeps in its own
        // frame. The lambda object is gone once this statement ends, while the coroutine is still
        // waiting for the click.
        assincrono::soltar(
            [](std::function<QCoro::Task<>()> f, bool* fim) -> QCoro::Task<> {
                co_await f();
                *fim = true;
            }(c.acao, &acabou),
            u"teste: "_s);
        clicar(QString::fromLatin1(c.botao));
        ate([&] { return acabou; });
        EXPECT_EQ(corpos("POST", pessoas).size(), c.enviados);
    }
    const QList<Json> enviados = corpos("POST", pessoas);
    // The order follows the table: the change of owner first, then the removal. Each body has just
    // its own key.
    EXPECT_EQ(enviados[0], (Json{{"dono", kBruno.toStdString()}}));
    EXPECT_EQ(enviados[1], (Json{{"tirar", Json::array({kBruno.toStdString()})}}));
    // The answers were the new data: Bruno is out of the list.
    EXPECT_EQ(t->findChild<QWidget*>(u"pessoas-linha-"_s + kBruno), nullptr);
}

TEST_F(PessoasNaTela, InvitationsByLinkAndByEmailAndAMalformedRoomIsNeverAskedFor) {
    PessoasDaConversa* t = abrir();
    const QString convites = u"/"_s + pessoal + u"/convites"_s;
    aguardar(t->convidarPorLink());
    ASSERT_EQ(corpos("POST", convites).size(), 1);
    // The 72 hours asked for are the 3 days that the notice mentions; the two must be changed
    // together.
    EXPECT_EQ(corpos("POST", convites).first(), (Json{{"link", true}, {"horas", 72}}));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(u"https://lumora.example/equipe/convite/"_s));
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Link copiado. Vale por 3 dias."_s));
    // The list is not read again after a link.
    const qsizetype leituras = pedidosEm(u"/sala/"_s + sala + u"/pessoas"_s).size();
    EXPECT_EQ(quantosComPrefixo(t, u"pessoas-convite-"_s), 0);

    assincrono::soltar(t->convidarPorEmail(), u"teste: "_s);
    ate([&] { return noPainel<QLineEdit>(u"pessoas-email"_s) != nullptr; });
    noPainel<QLineEdit>(u"pessoas-email"_s)->setText(u"  dani@lumora.local "_s);
    clicar(u"pessoas-email-ok"_s);
    ate([&] { return corpos("POST", convites).size() == 2; });
    EXPECT_EQ(corpos("POST", convites).last(), (Json{{"email", "dani@lumora.local"}}));
    ate([&] { return quantosComPrefixo(t, u"pessoas-convite-"_s) == 1; });
    EXPECT_GT(pedidosEm(u"/sala/"_s + sala + u"/pessoas"_s).size(), leituras);

    // Cancelling the pending one reads the list again without it.
    const QString id = json::formaDeTexto((*t->dados())["convites"][0]["id"]);
    aguardar(t->cancelarConvite(id));
    EXPECT_EQ(pedidosEm(convites + u"/"_s + id).size(), 1);
    EXPECT_EQ(quantosComPrefixo(t, u"pessoas-convite-"_s), 0);

    // An answer without the room's team sends no invitation to "//convites".
    conta.falhar("GET", u"/v1/zu/equipe/sala/"_s + sala + u"/pessoas"_s, {200},
                 R"({"tipo":"ia","pessoal":true,"limite":4,"pode_gerenciar":true,"pessoas":[]})");
    aguardar(t->carregar());
    ASSERT_TRUE(t->dados().has_value());
    AvisoNoTopo::esconderAvisos();
    aguardar(t->convidarPorLink());
    // Asks the server directly for the full path, with its empty segment where the team id would
    // stand. The count that stays at 2 shows that the request did not go to the known team either.
    EXPECT_TRUE(conta.servidor.pedidosEm(u"/v1/zu/equipe//convites"_s).isEmpty());
    EXPECT_EQ(corpos("POST", convites).size(), 2);
    EXPECT_FALSE(AvisoNoTopo::avisosVisiveis().isEmpty());

    // A room id the server would never hand out is never asked for.
    PessoasDaConversa torta(u"../5a1a"_s, Json{{"id", "../5a1a"}}, servicos(), false);
    aguardar(torta.carregar());
    EXPECT_TRUE(torta.erro().has_value());
    // If the ".." were resolved, the request would land one or two levels above the room paths.
    // Both shortened forms are checked, and neither may appear.
    EXPECT_TRUE(conta.servidor.pedidosEm(u"/v1/zu/5a1a/pessoas"_s).isEmpty());
    EXPECT_TRUE(conta.servidor.pedidosEm(u"/v1/zu/equipe/5a1a/pessoas"_s).isEmpty());
}

TEST_F(PessoasNaTela, WholeTeamOffSendsAnEmptyRemovalAndKeepsEveryone) {
    // A team AI room of Aurora that Ana manages and the whole team sees.
    const QString ia = conta.equipes.criarSala(aurora,
                                               Json{{"tipo", "ia"},
                                                    {"nome", "Suporte"},
                                                    {"toda_equipe", true},
                                                    {"dono_conversa", kAna.toStdString()}},
                                               kAna);
    // abrir() reads the member `sala`, so it is pointed at this room instead of the personal one
    // made in SetUp.
    sala = ia;
    PessoasDaConversa* t = abrir();
    auto* chave = t->findChild<QCheckBox*>(u"pessoas-toda-equipe"_s);
    ASSERT_NE(chave, nullptr);
    EXPECT_TRUE(chave->isChecked());
    // For a team's room the screen offers taking it out of the team. Stopping the share and
    // inviting by link are absent here.
    EXPECT_NE(t->findChild<QWidget*>(u"pessoas-remover-equipe"_s), nullptr);
    EXPECT_EQ(t->findChild<QWidget*>(u"pessoas-parar-compartilhar"_s), nullptr);
    EXPECT_EQ(t->findChild<QWidget*>(u"pessoas-convidar-link"_s), nullptr);
    chave->click();
    ate([&] { return corpos("POST", u"/sala/"_s + ia + u"/pessoas"_s).size() == 1; });
    EXPECT_EQ(corpos("POST", u"/sala/"_s + ia + u"/pessoas"_s).first(), (Json{{"tirar", Json::array()}}));
    ate([&] { return !t->ocupado(); });
    // Nobody was removed: the three of the team now see it one by one.
    EXPECT_EQ(textoDoRotulo(t, u"pessoas-resumo"_s), u"3 pessoas · só elas veem esta conversa"_s);
    // Looked up again rather than read through `chave`, since the answer redraws the screen and
    // may replace the box.
    EXPECT_FALSE(t->findChild<QCheckBox*>(u"pessoas-toda-equipe"_s)->isChecked());
}

TEST_F(PessoasNaTela, AnAnswerWithSaiuClosesTheScreenWithoutTakingItAsData) {
    // A team AI room for Ana and Bruno: once Ana takes herself out, she no longer sees it.
    sala = conta.equipes.criarSala(aurora,
                                   Json{{"tipo", "ia"},
                                        {"nome", "Suporte"},
                                        {"dono_conversa", kBruno.toStdString()},
                                        {"membros", Json::array({kAna.toStdString(), kBruno.toStdString()})}},
                                   kBruno);
    PessoasDaConversa* t = abrir();
    // Closing may destroy the screen, so it is watched through a QPointer, and the data is
    // compared only if the screen still exists.
    QPointer<PessoasDaConversa> aberta(t);
    bool fechou = false;
    QObject::connect(t, &PessoasDaConversa::fechou, [&] { fechou = true; });
    // Kept as a copy, to show that the answer carrying "saiu" did not overwrite the data with
    // something that is no room record.
    const Json antes = *t->dados();
    assincrono::soltar(t->mudar(Json{{"tirar", Json::array({kAna.toStdString()})}}), u"teste: "_s);
    ate([&] { return fechou; });
    if (aberta) EXPECT_EQ(*aberta->dados(), antes);
    ate([&] { return painel() == nullptr; });
}

TEST_F(PessoasNaTela, AnAccountSwitchWhileOpenSendsNothingMore) {
    PessoasDaConversa* t = abrir();
    const qsizetype antes = corpos("POST", u"/sala/"_s + sala + u"/pessoas"_s).size();
    // The screen stays open under Ana's data while the account becomes Bruno's. Each of the calls
    // below has to notice the change by itself and finish without sending.
    sair();
    entrar(kBruno);
    aguardar(t->mudar(Json{{"todos", true}}));
    aguardar(t->convidarPorLink());
    aguardar(t->carregar());
    EXPECT_EQ(corpos("POST", u"/sala/"_s + sala + u"/pessoas"_s).size(), antes);
    EXPECT_TRUE(pedidosEm(u"/"_s + pessoal + u"/convites"_s).isEmpty());
}

// 700 is the first width that opens a dialog. The back button belongs to the page; the dialog does
// without it.
TEST_F(PessoasNaTela, A699WideWindowOpensAPageAnd700ADialog) {
    for (const int largura : {699, 700}) {
        SCOPED_TRACE(largura);
        PessoasDaConversa* t = abrir(largura);
        EXPECT_EQ(painel() != nullptr, largura >= 700);
        EXPECT_EQ(t->findChild<QToolButton*>(u"pessoas-voltar"_s) != nullptr, largura < 700);
        t->fechar();
        ate([&] { return navegador->findChild<PessoasDaConversa*>() == nullptr || painel() == nullptr; });
        girar();
    }
}

TEST_F(PessoasNaTela, SignedOutTheScreenSaysSoAndAsksNothing) {
    // Read while still signed in, because the inbox cannot be asked for afterwards.
    const Json r = registro(sala);
    sair();
    PessoasDaConversa t(sala, r, servicos(), false);
    girar();
    // No load is called here: the screen, once built, finds by itself that nobody is signed in and
    // sets the error.
    EXPECT_EQ(t.erro(), std::optional(u"Entre na sua conta."_s));
    EXPECT_TRUE(pedidosEm(u"/sala/"_s + sala + u"/pessoas"_s).isEmpty());
}

// ---- Looked at

TEST_F(PessoasNaTela, TheScreensLightAndDark) {
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        PessoasDaConversa* t = abrir();
        // In a dialog the content is checked without its frame; on a page the screen itself is the
        // content.
        QWidget* dialogo = painel() ? painel()->conteudo() : t;
        // cortados() must come back empty; otherwise its entries are joined into the failure
        // message, so the log names what was cut.
        EXPECT_TRUE(apoio::cortados(dialogo).isEmpty())
            << apoio::cortados(dialogo).join(u", "_s).toStdString();
        // The two branches have different pointer types, so one is cast to QWidget to give the
        // expression a common type.
        apoio::salvarCaptura(painel() ? static_cast<QWidget*>(painel()) : t,
                             escuro ? u"pessoas-da-conversa-escuro"_s : u"pessoas-da-conversa-claro"_s);
        t->fechar();
        girar();
        PainelDaConversa* p = abrirPainel(registro(sala));
        p->resize(340, 700);
        girar();
        apoio::salvarCaptura(p, escuro ? u"painel-da-conversa-escuro"_s : u"painel-da-conversa-claro"_s);
        // The panel is taken off again so that the dark round starts from the same screen as the
        // light one.
        navegador->retirar(p);
        girar();
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

} // namespace
