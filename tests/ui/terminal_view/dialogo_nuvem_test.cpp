// The dialog that hands a connection's private key to the account's cloud: the key-ready
// state for a vault or local key, the key-needed state, pasted and picked keys (too long,
// without a PEM block, valid), "Escolher outra chave", and its answer through the panel.

#include "ui/terminal_view/dialogo_nuvem.h"

#include "apoio/captura.h"
#include "apoio/tarefa.h"
#include "apoio/telas_ssh.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::girarAte;
using terminal_view::DadosHostNaNuvem;
using terminal_view::DialogoHostNaNuvem;

namespace {

const QString kPem = u"-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n-----END OPENSSH PRIVATE KEY-----"_s;


CredencialSshNuvem credencial(OrigemCredencialSsh origem, QString chave, QString senha) {
    CredencialSshNuvem c;
    c.origem = origem;
    c.chave = std::move(chave);
    c.senhaDaChave = std::move(senha);
    return c;
}

class DialogoNuvem : public apoio::TelasSsh {
protected:
    std::unique_ptr<DialogoHostNaNuvem> abrir(CredencialSshNuvem c, int largura = 640) {
        auto d = std::make_unique<DialogoHostNaNuvem>(u"ana@vps.exemplo:2222"_s, std::move(c));
        d->resize(largura, d->sizeHint().height());
        d->show();
        return d;
    }
    QString escrever(const QByteArray& bytes, const QString& nome = u"id_ed25519"_s) {
        const QString caminho = pasta.filePath(nome);
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return caminho;
    }
    QString textoDe(QWidget* w, const char* nome) {
        auto* l = w->findChild<QLabel*>(QString::fromLatin1(nome));
        return l ? l->text() : u"(sem rótulo)"_s;
    }
    QTemporaryDir pasta;
};

TEST_F(DialogoNuvem, VaultKeyIsReadyWithoutAPassphraseFieldAndAnsweredUnchanged) {
    auto d = abrir(credencial(OrigemCredencialSsh::cofreDaConta, kPem, u" senha com espaço "_s));
    EXPECT_FALSE(d->selecionandoOutra());
    EXPECT_FALSE(d->pedeSenha());
    EXPECT_FALSE(d->campoSenha->isVisible());
    EXPECT_FALSE(d->campoChave->isVisible());
    EXPECT_TRUE(d->botaoOutraChave->isVisible());
    const QList<QLabel*> rotulos = d->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(rotulos.begin(), rotulos.end(), [](QLabel* l) {
        return l->isVisible() && l->text().startsWith(u"Protegida no cofre da sua conta."_s);
    }));
    ASSERT_TRUE(d->botaoAtivar->isEnabled());
    QSignalSpy respondeu(d.get(), &DialogoHostNaNuvem::respondeu);
    QTest::mouseClick(d->botaoAtivar, Qt::LeftButton);
    ASSERT_EQ(respondeu.count(), 1);
    EXPECT_TRUE(respondeu[0][0].toBool());
    EXPECT_EQ(d->dados().chavePem, kPem);
    EXPECT_TRUE(d->dados().senha.isEmpty()) << "the passphrase never leaves this device";
    guardarParaVer(d.get(), u"n83"_s, u"dialogo_nuvem_cofre_claro"_s);
}

TEST_F(DialogoNuvem, LocalKeyIsReadyAndItsPassphraseIsNeitherShownNorSent) {
    auto d = abrir(credencial(OrigemCredencialSsh::arquivoLocal, kPem, u"abre-te"_s));
    EXPECT_FALSE(d->selecionandoOutra());
    EXPECT_FALSE(d->pedeSenha());
    EXPECT_TRUE(d->campoSenha->text().isEmpty());
    EXPECT_TRUE(d->dados().senha.isEmpty());
    const QList<QLabel*> rotulos = d->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(rotulos.begin(), rotulos.end(), [](QLabel* l) {
        return l->isVisible() && l->text() == u"Encontrada neste aparelho e usada somente para ativar esta conexão.";
    }));
    // The warning comes before anything is sent.
    auto* aviso = d->findChild<QLabel*>(u"aviso-da-chave"_s);
    ASSERT_TRUE(aviso);
    EXPECT_TRUE(aviso->isVisible());
    EXPECT_TRUE(aviso->text().contains(u"A senha da chave nunca é enviada."_s));
    EXPECT_TRUE(d->botaoAtivar->isEnabled());
    guardarParaVer(d.get(), u"n83"_s, u"dialogo_nuvem_local_claro"_s);

    // "Escolher outra chave" empties both editors and waits for a key, for good.
    QTest::mouseClick(d->botaoOutraChave, Qt::LeftButton);
    EXPECT_TRUE(d->selecionandoOutra());
    EXPECT_TRUE(d->campoChave->isVisible());
    EXPECT_TRUE(d->campoChave->toPlainText().isEmpty());
    EXPECT_TRUE(d->campoSenha->text().isEmpty());
    EXPECT_FALSE(d->botaoAtivar->isEnabled());
    EXPECT_EQ(textoDe(d.get(), "arquivo"), u"Nenhum arquivo selecionado"_s);
}

TEST_F(DialogoNuvem, NoCredentialAsksForAKeyAndAPastedOneIsTrimmed) {
    auto d = abrir(CredencialSshNuvem{});
    EXPECT_TRUE(d->selecionandoOutra());
    EXPECT_TRUE(d->campoChave->isVisible());
    EXPECT_FALSE(d->pedeSenha());
    EXPECT_TRUE(d->campoChave->toPlainText().isEmpty());
    EXPECT_FALSE(d->botaoAtivar->isEnabled());
    guardarParaVer(d.get(), u"n83"_s, u"dialogo_nuvem_sem_chave_claro"_s);

    d->campoChave->setFocus();
    d->campoChave->insertPlainText(u"não é uma chave"_s);
    EXPECT_FALSE(d->botaoAtivar->isEnabled());
    d->campoChave->clear();
    d->campoChave->insertPlainText(u"\n\n   \n"_s + kPem + u"\n\n"_s);
    ASSERT_TRUE(d->botaoAtivar->isEnabled());
    QSignalSpy respondeu(d.get(), &DialogoHostNaNuvem::respondeu);
    QTest::mouseClick(d->botaoAtivar, Qt::LeftButton);
    ASSERT_EQ(respondeu.count(), 1);
    EXPECT_EQ(d->dados().chavePem, kPem);
    EXPECT_TRUE(d->dados().senha.isEmpty());
}

TEST_F(DialogoNuvem, KeyFilesTooLongOrWithoutAKeyAreRefused) {
    auto d = abrir(CredencialSshNuvem{});
    d->campoChave->setPlainText(u"rascunho"_s);
    struct Caso {
        const char* nome;
        QByteArray bytes;
    };
    QByteArray longo = kPem.toUtf8() + '\n';
    longo.append(QByteArray(70'000 - longo.size(), 'A'));
    const Caso recusados[] = {
        {"longo", longo},
        {"texto", QByteArray("apenas um texto qualquer\n")},
        {"vazio", QByteArray()},
    };
    for (const Caso& c : recusados) {
        EXPECT_FALSE(d->carregarArquivo(escrever(c.bytes, QString::fromLatin1(c.nome)))) << c.nome;
        EXPECT_EQ(d->erro(), u"Este arquivo não contém uma chave SSH válida."_s) << c.nome;
        EXPECT_EQ(textoDe(d.get(), "erro"), d->erro());
        // The previous text stays.
        EXPECT_EQ(d->campoChave->toPlainText(), u"rascunho"_s);
        EXPECT_TRUE(d->arquivoEscolhido().isEmpty());
        // Typing clears the error.
        d->campoChave->setFocus();
        QTest::keyClick(d->campoChave, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(d->campoChave, u"x"_s);
        EXPECT_TRUE(d->erro().isEmpty()) << c.nome;
        d->campoChave->setPlainText(u"rascunho"_s);
    }
    EXPECT_FALSE(d->carregarArquivo(pasta.filePath(u"não-existe"_s)));
    guardarParaVer(d.get(), u"n83"_s, u"dialogo_nuvem_erro_claro"_s);

    // A key exactly at the limit is read; through the picker its name is shown.
    QByteArray noLimite = kPem.toUtf8() + '\n';
    noLimite.append(QByteArray(DialogoHostNaNuvem::tetoDoArquivo - noLimite.size(), '\n'));
    const QString caminho = escrever(u"\n  "_s.toUtf8() + noLimite, u"id_<b>vps"_s);
    ASSERT_EQ(QFileInfo(caminho).size(), DialogoHostNaNuvem::tetoDoArquivo + 3);
    EXPECT_FALSE(d->carregarArquivo(caminho));
    const QString bom = escrever(noLimite, u"id_<b>vps"_s);
    d->seletorDeArquivo = [bom](QWidget*) { return bom; };
    QTest::mouseClick(d->botaoArquivo, Qt::LeftButton);
    EXPECT_TRUE(d->erro().isEmpty());
    EXPECT_EQ(d->campoChave->toPlainText(), kPem);
    EXPECT_EQ(d->arquivoEscolhido(), u"id_<b>vps"_s);
    EXPECT_EQ(textoDe(d.get(), "arquivo"), u"Arquivo selecionado: id_<b>vps"_s);
    EXPECT_EQ(d->findChild<QLabel*>(u"arquivo"_s)->textFormat(), Qt::PlainText);
    EXPECT_TRUE(d->botaoAtivar->isEnabled());
    // No choice changes nothing.
    d->seletorDeArquivo = [](QWidget*) { return QString(); };
    QTest::mouseClick(d->botaoArquivo, Qt::LeftButton);
    EXPECT_EQ(d->campoChave->toPlainText(), kPem);
}

TEST_F(DialogoNuvem, ThePanelAnswersTheKeyOrNothing) {
    janela.resize(1000, 760);
    for (const bool ativar : {true, false}) {
        auto pergunta = terminal_view::perguntarHostNaNuvem(
            &janela, u"ana@vps:22"_s, credencial(OrigemCredencialSsh::cofreDaConta, kPem, u"s"_s));
        largura::Painel* painel = nullptr;
        ASSERT_TRUE(girarAte([&] { return (painel = largura::painelAberto(&janela)) != nullptr; }));
        auto* d = painel->findChild<DialogoHostNaNuvem*>();
        ASSERT_NE(d, nullptr);
        EXPECT_LE(d->width(), 640);
        QTest::mouseClick(ativar ? d->botaoAtivar : d->botaoCancelar, Qt::LeftButton);
        const std::optional<DadosHostNaNuvem> r = apoio::aguardar(std::move(pergunta));
        ASSERT_EQ(r.has_value(), ativar);
        if (r) {
            EXPECT_EQ(r->chavePem, kPem);
            EXPECT_TRUE(r->senha.isEmpty()) << "the passphrase stays on this device";
        }
    }
    // The close button answers nothing too.
    auto pergunta = terminal_view::perguntarHostNaNuvem(&janela, u"ana@vps:22"_s, CredencialSshNuvem{});
    largura::Painel* painel = nullptr;
    ASSERT_TRUE(girarAte([&] { return (painel = largura::painelAberto(&janela)) != nullptr; }));
    QTest::mouseClick(painel->findChild<DialogoHostNaNuvem*>()->botaoFechar, Qt::LeftButton);
    EXPECT_FALSE(apoio::aguardar(std::move(pergunta)).has_value());
}

TEST_F(DialogoNuvem, LooksRightWideAndNarrowInBothThemes) {
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        const QString modo = escuro ? u"escuro"_s : u"claro"_s;
        for (const int largura : {640, 420}) {
            for (const bool comChave : {true, false}) {
                auto d = abrir(comChave ? credencial(OrigemCredencialSsh::arquivoLocal, kPem, QString())
                                        : CredencialSshNuvem{},
                               largura);
                d->resize(largura, d->sizeHint().height());
                QCoreApplication::processEvents();
                EXPECT_TRUE(apoio::cortados(d.get()).isEmpty())
                    << apoio::cortados(d.get()).join(u", "_s).toStdString() << " " << largura;
                guardarParaVer(d.get(), u"n83"_s, u"dialogo_nuvem_%1_%2_%3"_s.arg(comChave ? u"pronta"_s : u"pedida"_s)
                                            .arg(largura)
                                            .arg(modo));
            }
        }
    }
}

} // namespace
