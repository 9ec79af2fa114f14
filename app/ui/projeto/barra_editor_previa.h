#pragma once

// The compact top bar of the project editor: back to the files, the file's name with its
// unsaved mark, "Testar arquivo" for a page, the language badge and the save control. Under
// 520 px the save control is an icon and the badge goes; under 390 px the document icon goes too.

#include "core/documentos/previa.h"

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QToolButton;

namespace barra_editor_previa {
inline constexpr int kCompacta = 520;
inline constexpr int kMuitoEstreita = 390;
// The badge of a file name: the text after its last dot in capitals, "Texto" (translated)
// without a dot.
QString rotuloDoTipo(const QString& nome);
} // namespace barra_editor_previa

class BarraEditorPrevia : public QWidget {
    Q_OBJECT
public:
    struct Estado {
        QString nome;
        bool alterado = false;
        bool salvando = false;
        bool podeGravar = false;
    };
    BarraEditorPrevia(std::function<void()> voltar, std::function<void()> salvar,
                      std::function<void(DestinoPrevia, QWidget*)> testar, QWidget* pai = nullptr);
    void definir(const Estado& estado);
    bool compacta() const { return width() < barra_editor_previa::kCompacta; }
    bool muitoEstreita() const { return width() < barra_editor_previa::kMuitoEstreita; }
    QToolButton* salvar() const { return _salvar; }

protected:
    void resizeEvent(QResizeEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;

private:
    void _dispor();
    Estado _estado;
    std::function<void(DestinoPrevia, QWidget*)> _testar;
    QLabel* _documento = nullptr;
    QLabel* _nome = nullptr;
    QLabel* _ponto = nullptr;
    QToolButton* _testarBotao = nullptr;
    QLabel* _tipo = nullptr;
    QToolButton* _salvar = nullptr;
};
