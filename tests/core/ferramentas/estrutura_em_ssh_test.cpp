// The structure operations of an SSH project over SFTP (a real sshd on loopback): folders
// made with their parents, empty files never over existing ones, moves and the trash kept
// inside the project's folder, also against a link on the server that leads out of it.

#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "projeto_ssh_apoio.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {

class EstruturaEmSsh : public projeto_ssh_teste::ProjetoEmSsh {
protected:
    template <typename F> QString resultado(F&& operacao) {
        try {
            return apoio::aguardar(operacao());
        } catch (const ErroDeEstado& e) {
            return u"erro: "_s + e.mensagem();
        }
    }
    QString em(const QString& relativo) const { return raiz + u'/' + relativo; }
    QTemporaryDir outra;
};

} // namespace

TEST_F(EstruturaEmSsh, CreatesMovesAndTrashesOnTheServerInsideTheProject) {
    escrever(u"a.txt"_s, "a\n");
    escrever(u"src/old/velho.c"_s, "v\n");
    escrever(u"docs/leia.md"_s, "leia\n");
    const QString fora = QFileInfo(outra.path()).canonicalFilePath();
    ASSERT_TRUE(QFile::link(fora, em(u"saida"_s)));
    const QString dentro = u"erro: A operação precisa ficar dentro do projeto."_s;
    using arquivos_do_projeto::criarArquivo;
    using arquivos_do_projeto::criarPasta;
    using arquivos_do_projeto::mover;
    const struct {
        const char* nome;
        std::function<QCoro::Task<QString>()> operacao;
        QString esperado;
    } casos[] = {
        {"a folder with its parents", [&] { return criarPasta(Zona{}, em(u"x/y"_s), u"z"_s, projeto); },
         em(u"x/y/z"_s)},
        {"a taken folder name", [&] { return criarPasta(Zona{}, raiz, u"docs"_s, projeto); },
         u"erro: Já existe um item com esse nome."_s},
        {"a folder through the link", [&] { return criarPasta(Zona{}, em(u"saida"_s), u"z"_s, projeto); }, dentro},
        {"an empty file", [&] { return criarArquivo(Zona{}, em(u"docs"_s), u"novo.md"_s, projeto); },
         em(u"docs/novo.md"_s)},
        {"a file over one", [&] { return criarArquivo(Zona{}, em(u"docs"_s), u"leia.md"_s, projeto); },
         u"erro: Já existe um item com esse nome."_s},
        {"a file through the link", [&] { return criarArquivo(Zona{}, em(u"saida"_s), u"n.txt"_s, projeto); },
         dentro},
        {"a folder into itself", [&] { return mover(Zona{}, em(u"src"_s), true, em(u"src/old/src"_s), projeto); },
         u"erro: Uma pasta não pode ser movida para dentro dela mesma."_s},
        {"the project's folder", [&] { return mover(Zona{}, raiz, true, em(u"docs/r"_s), projeto); },
         u"erro: A pasta raiz do projeto é protegida."_s},
        {"out through the link", [&] { return mover(Zona{}, em(u"a.txt"_s), false, em(u"saida/a.txt"_s), projeto); },
         dentro},
        {"out with dots", [&] { return mover(Zona{}, em(u"a.txt"_s), false, u"../a.txt"_s, projeto); }, dentro},
        {"a gone source", [&] { return mover(Zona{}, em(u"nada"_s), false, em(u"b"_s), projeto); },
         u"erro: O item não existe mais. Recarregue o projeto."_s},
        {"a taken destination", [&] { return mover(Zona{}, em(u"a.txt"_s), false, em(u"docs/leia.md"_s), projeto); },
         u"erro: Já existe um item com esse nome no destino."_s},
        {"a gone destination folder", [&] { return mover(Zona{}, em(u"a.txt"_s), false, em(u"nada/a.txt"_s), projeto); },
         u"erro: A pasta de destino não existe mais."_s},
        {"a move", [&] { return mover(Zona{}, em(u"a.txt"_s), false, em(u"docs/a.txt"_s), projeto); },
         em(u"docs/a.txt"_s)},
        {"a folder's move", [&] { return mover(Zona{}, em(u"src/old"_s), true, em(u"velha"_s), projeto); },
         em(u"velha"_s)},
    };
    for (const auto& c : casos)
        EXPECT_EQ(resultado(c.operacao), c.esperado) << c.nome;
    EXPECT_TRUE(QFileInfo(em(u"x/y/z"_s)).isDir());
    EXPECT_EQ(QFileInfo(em(u"docs/novo.md"_s)).size(), 0);
    EXPECT_EQ(ler(u"docs/leia.md"_s), "leia\n");
    EXPECT_EQ(ler(u"docs/a.txt"_s), "a\n");
    EXPECT_EQ(ler(u"velha/velho.c"_s), "v\n");
    EXPECT_EQ(QDir(fora).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

    // The trash is made on the server on first use and takes the item under a timed name.
    const QString lixo =
        resultado([&] { return arquivos_do_projeto::moverParaLixeira(Zona{}, em(u"docs/leia.md"_s), false, projeto); });
    EXPECT_TRUE(lixo.startsWith(em(u".lumora-trash/"_s))) << lixo.toStdString();
    EXPECT_TRUE(lixo.endsWith(u"-leia.md"_s)) << lixo.toStdString();
    EXPECT_EQ(ler(QDir(raiz).relativeFilePath(lixo)), "leia\n");
    EXPECT_EQ(ler(u"docs/leia.md"_s), "<ausente>");
    EXPECT_EQ(resultado([&] { return arquivos_do_projeto::moverParaLixeira(Zona{}, raiz, true, projeto); }),
              u"erro: A pasta raiz do projeto é protegida."_s);
}

TEST_F(EstruturaEmSsh, TheServersTrashForgetsOldItemsAndNeverFollowsALinkOut) {
    constexpr qint64 kDiaUs = 24LL * 3600 * 1'000'000;
    const qint64 agora = relogio::agoraUs();
    const QString velho = QString::number(agora - (arquivos_do_projeto::kDiasNaLixeira + 1) * kDiaUs);
    const QString recente = QString::number(agora - (arquivos_do_projeto::kDiasNaLixeira - 1) * kDiaUs);
    const QString fora = QFileInfo(outra.path()).canonicalFilePath();
    QFile alvo(fora + u"/fica.txt"_s);
    ASSERT_TRUE(alvo.open(QIODevice::WriteOnly));
    alvo.close();
    for (const QString& nome : QStringList{velho + u"-velho.txt"_s, velho + u"-pasta/sub/dentro.c"_s,
                                           recente + u"-novo.txt"_s, u"notas.txt"_s})
        escrever(u".lumora-trash/"_s + nome, "x");
    const QString lixeira = em(u".lumora-trash/"_s);
    ASSERT_TRUE(QFile::link(fora, lixeira + velho + u"-atalho"_s));
    ASSERT_TRUE(QFile::link(fora, lixeira + velho + u"-pasta/elo"_s));
    escrever(u"a.txt"_s, "a\n");

    const QString movido =
        resultado([&] { return arquivos_do_projeto::moverParaLixeira(Zona{}, em(u"a.txt"_s), false, projeto); });
    EXPECT_EQ(movido, lixeira + QString::number(agora) + u"-a.txt"_s);
    EXPECT_EQ(QDir(lixeira).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                      QDir::Name),
              (QStringList{recente + u"-novo.txt"_s, QString::number(agora) + u"-a.txt"_s, u"notas.txt"_s}));
    // The links went, not what they point at.
    EXPECT_EQ(QDir(fora).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{u"fica.txt"_s});
}
