// The model's copy and Office document tools through the real executor against the kernel's
// hostile paths: each path as it stands, and each made hostile while the files prompt is open
// (a link put in by something else writing in the project then). Refused, the outside never
// read into the project, written or removed, and nothing of it kept for undo.

#include "apoio/executor_de_teste.h"
#include "core/checkpoints/checkpoint.h"
#include "core/ferramentas/ferramentas.h"
#include "core/permissoes/permissoes_apoio.h"

#include "apoio/caminhos_hostis.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <functional>

using namespace Qt::StringLiterals;
using namespace permissoes_teste;
using apoio::TipoHostil;

namespace {

QByteArray ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.read(1 << 20) : QByteArray("<ausente>");
}

class FerramentasHostis : public PermissoesTeste {
protected:
    void SetUp() override {
        PermissoesTeste::SetUp();
        apoio::reiniciarExecutorDeTeste();
        pessoa.instalar();
    }
    void TearDown() override {
        apoio::reiniciarExecutorDeTeste();
        PermissoesTeste::TearDown();
    }
    Acao rodar(const apoio::CenaHostil& cena, const QString& nome, const Json& argumentos) {
        Projeto projeto;
        projeto.nome = u"hostil"_s;
        projeto.caminho = cena.raiz();
        OpcoesDaChamada o;
        o.projeto = projeto;
        o.projetoEsperado = projeto.nome;
        o.turnoId = u"turno-1"_s;
        o.aoAtualizarCheckpoint = [](CheckpointDoTurno) -> QCoro::Task<> { co_return; };
        return aguardar(apoio::executorDeTeste().executar(Zona{}, nome, argumentos, u"c1"_s, o));
    }
    // No copy of the outside secret anywhere the turn keeps files for undo.
    static void nadaGuardadoDeFora() {
        QDirIterator cofre(Checkpoints::pastaDoCofre(), QDir::Files, QDirIterator::Subdirectories);
        while (cofre.hasNext()) {
            const QString guardado = cofre.next();
            EXPECT_FALSE(ler(guardado).contains("segredo de fora")) << guardado.toStdString();
        }
    }
    Pessoa pessoa;
};

// A tool call on one hostile path of a scene and the fragment of its refusal.
struct Chamada {
    std::string nome;
    QString ferramenta;
    std::function<Json(const apoio::CenaHostil&)> argumentos;
    QString recusa;
};

// The path of a kind in the scene at hand (the absolute one names that scene's outside).
QString caminhoDe(const apoio::CenaHostil& cena, TipoHostil tipo) {
    for (const apoio::CasoHostil& c : cena.casos())
        if (c.tipo == tipo) return c.caminho;
    return {};
}

} // namespace

TEST_F(FerramentasHostis, CopiesAndOfficeDocumentsRefuseEveryHostilePath) {
    aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
    const QString dentro = u"A operação precisa ficar dentro do projeto."_s;
    const QString especial = u"não é um arquivo comum"_s;
    QList<Chamada> chamadas;
    for (const apoio::CasoHostil& c : apoio::CenaHostil().casos()) {
        // "troca" is a real folder here: its own file is copied, as it should be.
        if (c.tipo == TipoHostil::linkTrocadoNaAbertura) continue;
        const TipoHostil tipo = c.tipo;
        QString recusa = dentro;
        if (tipo == TipoHostil::fifo || tipo == TipoHostil::soquete) recusa = especial;
        if (tipo == TipoHostil::enorme) recusa = u"passa de 256 MiB"_s;
        chamadas << Chamada{
            std::string(c.nome) + " (origem)", u"copiar_arquivo"_s,
            [tipo](const apoio::CenaHostil& cena) {
                return Json{{"origem", json::utf8(caminhoDe(cena, tipo))}, {"destino", "copia.txt"}};
            },
            recusa};
        // As a destination: a copy never replaces what is there (the big file, a FIFO, a
        // socket inside the project).
        const bool ocupado =
            tipo == TipoHostil::enorme || tipo == TipoHostil::fifo || tipo == TipoHostil::soquete;
        chamadas << Chamada{
            std::string(c.nome) + " (destino)", u"copiar_arquivo"_s,
            [tipo](const apoio::CenaHostil& cena) {
                return Json{{"origem", "inocente.txt"}, {"destino", json::utf8(caminhoDe(cena, tipo))}};
            },
            ocupado ? u"Já existe algo no destino."_s : dentro};
    }
    // The Office writer, on the same kinds planted under a document's name, and on folders
    // that lead out.
    for (const TipoHostil tipo : {TipoHostil::linkParaArquivoFora, TipoHostil::linkParaDevZero,
                                  TipoHostil::lacoDeLinks, TipoHostil::fifo, TipoHostil::soquete})
        chamadas << Chamada{"documento plantado " + std::to_string(int(tipo)), u"criar_documento"_s,
                            [tipo](const apoio::CenaHostil& cena) {
                                EXPECT_TRUE(cena.plantar(tipo, u"plantado.docx"_s));
                                return Json{{"caminho", "plantado.docx"}, {"conteudo", "texto"}};
                            },
                            tipo == TipoHostil::fifo || tipo == TipoHostil::soquete ? especial : dentro};
    for (const char* caminho : {"ligada/carta.docx", "../fora/carta.docx"})
        chamadas << Chamada{caminho, u"criar_documento"_s,
                            [caminho](const apoio::CenaHostil&) {
                                return Json{{"caminho", caminho}, {"conteudo", "texto"}};
                            },
                            dentro};
    chamadas << Chamada{
        "documento fora por caminho absoluto", u"criar_documento"_s,
        [](const apoio::CenaHostil& cena) {
            return Json{{"caminho", json::utf8(cena.fora() + u"/carta.docx"_s)}, {"conteudo", "texto"}};
        },
        dentro};

    for (const Chamada& c : chamadas) {
        const apoio::CenaHostil cena;
        SCOPED_TRACE(c.nome);
        {
            QFile f(cena.raiz() + u"/inocente.txt"_s);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("inocente\n");
        }
        const Acao a = rodar(cena, c.ferramenta, c.argumentos(cena));
        EXPECT_FALSE(a.ok);
        EXPECT_TRUE(a.saida.contains(c.recusa)) << a.saida.toStdString();
        EXPECT_TRUE(cena.foraIntacto()) << cena.conteudoDeFora().toStdString();
        EXPECT_FALSE(ler(cena.raiz() + u"/copia.txt"_s).contains("segredo de fora"));
        nadaGuardadoDeFora();
    }
}

TEST_F(FerramentasHostis, APathMadeHostileWhileThePromptIsOpenStopsTheCopyAndTheDocument) {
    const QString dentro = u"A operação precisa ficar dentro do projeto."_s;
    struct Troca {
        const char* nome;
        QString ferramenta;
        Json argumentos;
        // An ordinary file there before the call, turned into a link out by `tornar`.
        QString arquivo;
        std::function<bool(const apoio::CenaHostil&)> tornar;
        // At which prompt (the copy asks for its read, then for its write).
        int naPergunta = 1;
    };
    const auto ligarParaFora = [](const QString& relativo) -> std::function<bool(const apoio::CenaHostil&)> {
        return [relativo](const apoio::CenaHostil& cena) {
            return QFile::remove(cena.raiz() + u'/' + relativo) &&
                   cena.plantar(TipoHostil::linkParaArquivoFora, relativo);
        };
    };
    const std::function<bool(const apoio::CenaHostil&)> trocarPasta = [](const apoio::CenaHostil& cena) {
        return cena.trocar();
    };
    const QList<Troca> trocas{
        {"the origin becomes a link to the secret", u"copiar_arquivo"_s,
         Json{{"origem", "vira-link.txt"}, {"destino", "copia.txt"}}, u"vira-link.txt"_s,
         ligarParaFora(u"vira-link.txt"_s)},
        {"the origin's folder becomes a link out", u"copiar_arquivo"_s,
         Json{{"origem", "troca/segredo.txt"}, {"destino", "copia.txt"}}, QString(), trocarPasta},
        {"the destination's folder becomes a link out", u"copiar_arquivo"_s,
         Json{{"origem", "inocente.txt"}, {"destino", "troca/copia.txt"}}, QString(), trocarPasta, 2},
        {"the document's folder becomes a link out", u"criar_documento"_s,
         Json{{"caminho", "troca/carta.docx"}, {"conteudo", "texto"}}, QString(), trocarPasta},
        {"the document becomes a link to the secret", u"criar_documento"_s,
         Json{{"caminho", "vira-link.docx"}, {"conteudo", "texto"}}, u"vira-link.docx"_s,
         ligarParaFora(u"vira-link.docx"_s)},
    };
    for (const Troca& t : trocas) {
        const apoio::CenaHostil cena;
        SCOPED_TRACE(t.nome);
        for (const QString& nome : {u"inocente.txt"_s, t.arquivo}) {
            if (nome.isEmpty()) continue;
            QFile f(cena.raiz() + u'/' + nome);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("inocente\n");
        }
        aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::perguntar));
        pessoa.respostas = std::deque<bool>(8, true);
        bool feito = false;
        int perguntas = 0;
        pessoa.durante = [&] {
            if (++perguntas == t.naPergunta) feito = t.tornar(cena);
        };
        const Acao a = rodar(cena, t.ferramenta, t.argumentos);
        EXPECT_TRUE(feito) << "the prompt never opened, or the swap failed";
        EXPECT_FALSE(a.ok);
        EXPECT_TRUE(a.saida.contains(dentro)) << a.saida.toStdString();
        EXPECT_TRUE(cena.foraIntacto()) << cena.conteudoDeFora().toStdString();
        EXPECT_FALSE(ler(cena.raiz() + u"/copia.txt"_s).contains("segredo de fora"));
        nadaGuardadoDeFora();
    }
}
