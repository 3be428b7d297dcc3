// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/help_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTextBrowser>
#include <map>
#include <set>

#include "desktop/command_ids.h"

namespace vexalon {
namespace {

TEST(HelpWindowTest, ContextsLeadToTheirPages) {
  const std::map<int, const char*> cases = {
      {2000, "qrc:/help/color_editor.html"}, {2008, "qrc:/help/init_values.html"},
      {1003, "qrc:/help/index.html"},        {0, "qrc:/help/index.html"},
      {2001, "qrc:/help/index.html"},        {-1, "qrc:/help/index.html"},
      {2460, "qrc:/help/mesh_export.html"},  {2422, "qrc:/help/lighting.html"},
  };
  for (const auto& [context, page] : cases) {
    EXPECT_EQ(HelpPageForContext(context), QUrl(QString::fromLatin1(page))) << context;
  }
  EXPECT_EQ(HelpContentsPage(), QUrl(QStringLiteral("qrc:/help/index.html")));
}

QString PageText(const QString& name) {
  QFile file(QStringLiteral(":/help/") + name);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(file.readAll());
}

std::set<QString> Matches(const QString& text, const QString& pattern) {
  std::set<QString> found;
  QRegularExpressionMatchIterator it = QRegularExpression(pattern).globalMatch(text);
  while (it.hasNext()) found.insert(it.next().captured(1));
  return found;
}

// Every link leads to a page that is compiled in, and to an anchor that the
// page has; nothing leaves the program's own pages.
TEST(HelpWindowTest, PagesAreCompiledInAndTheirLinksResolve) {
  const QStringList pages = {
      QStringLiteral("index.html"),       QStringLiteral("color_editor.html"),
      QStringLiteral("init_values.html"), QStringLiteral("navigation.html"),
      QStringLiteral("animation.html"),   QStringLiteral("mesh_export.html"),
      QStringLiteral("lighting.html")};
  std::map<QString, std::set<QString>> anchors;
  for (const QString& page : pages) {
    const QString text = PageText(page);
    ASSERT_FALSE(text.isEmpty()) << page.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    anchors[page] = Matches(text, QStringLiteral("name=\"([^\"]+)\""));
  }
  for (const QString& page : pages) {
    for (const QString& link : Matches(PageText(page), QStringLiteral("href=\"([^\"]+)\""))) {
      SCOPED_TRACE((page + " -> " + link).toStdString());
      EXPECT_FALSE(link.contains(QStringLiteral(":")));
      const QString target = link.section(u'#', 0, 0).isEmpty() ? page : link.section(u'#', 0, 0);
      ASSERT_TRUE(anchors.count(target));
      const QString anchor = link.section(u'#', 1);
      if (!anchor.isEmpty()) {
        EXPECT_TRUE(anchors[target].count(anchor));
      }
    }
  }
}

TEST(HelpWindowTest, OneWindowShowsEveryRequestWithoutBlocking) {
  ShowHelpContext(kColorEditorHelpContext);
  HelpWindow* window = ExistingHelpWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isModal());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Vexalon Help"));
  EXPECT_FALSE(window->testAttribute(Qt::WA_QuitOnClose));
  EXPECT_EQ(window->Browser().source(), QUrl(QStringLiteral("qrc:/help/color_editor.html")));
  EXPECT_TRUE(window->Browser().toPlainText().contains(QStringLiteral("colour editor")));

  window->close();
  ShowHelpContents();
  EXPECT_EQ(ExistingHelpWindow(), window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->Browser().source(), QUrl(QStringLiteral("qrc:/help/index.html")));

  ShowHelpContext(kInitValuesHelpContext);
  EXPECT_EQ(ExistingHelpWindow(), window);
  EXPECT_EQ(window->Browser().source(), QUrl(QStringLiteral("qrc:/help/init_values.html")));
  window->close();
}

}  // namespace
}  // namespace vexalon
